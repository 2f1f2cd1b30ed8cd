# cmake -DWORK=<empty folder> -DCHECK=<CheckIncludes.cmake> -P PlantedQtInclude.cmake
# Shows that the include check catches a Qt include planted in image/ and lets platform/ui have
# its own: fails unless the check fails on the planted tree only.
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/platform/ui/Window.cpp "#include <QtWidgets/QWidget>\n#include <QApplication>\n")
file(WRITE ${WORK}/image/Dib.cpp "#include <vector>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE clean ERROR_QUIET)
file(WRITE ${WORK}/image/Planted.cpp "// planted\n#include <QImage>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE planted ERROR_VARIABLE report)
file(REMOVE_RECURSE ${WORK})
if(NOT clean EQUAL 0)
  message(FATAL_ERROR "the check refused Qt in platform/ui")
endif()
if(planted EQUAL 0 OR NOT report MATCHES "image/Planted.cpp")
  message(FATAL_ERROR "the check let a Qt include in image/ through")
endif()
