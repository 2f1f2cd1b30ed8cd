# Unity builds (-DCMAKE_UNITY_BUILD=ON, as CI builds) compile each target's sources in batches.
# The sources below define, in an anonymous namespace or at file scope, a name that another source
# of their target defines too (or an overload of it that a call could take instead); each is
# compiled on its own. The list was found with each whole target as one batch, so it holds for
# batches of any size and any order of the sources. A new source that clashes goes here.
# Also alone: sources of a static library whose symbols reach a library that only some of its
# users link (the scanner library's exports; the shell's folder listing), so that a batch does not
# pull them into every program that links the library.
set(KELDA_UNITY_LINKED_APART
  browse/ReferenceSearch.cpp
  scan/ScanExportsLibrary.cpp
)
set(KELDA_UNITY_ALONE
  app/BirdsEyeView.cpp
  app/QUILLARNViewEditParams.cpp
  app/QUILLARNViewEditUndo.cpp
  app/QUILLARNViewInput.cpp
  app/QUILLARNViewToolArea.cpp
  app/QUILLARNViewToolColor.cpp
  app/QUILLARNViewToolCorrect.cpp
  app/QUILLARNViewToolGeometry.cpp
  app/QUILLARNViewToolJoin.cpp
  app/QUILLARNViewToolMenu.cpp
  app/QUILLARNViewTools.cpp
  app/ScanCommandLineInfo.cpp
  app/ViewClippedDraw.cpp
  app/ZoomView.cpp
  browse/ReferenceFrame.cpp
  edit/TextLayout.cpp
  edit/VEditArea.cpp
  edit/VEditBrush.cpp
  edit/VEditLeader.cpp
  edit/VEditMaskedStrip.cpp
  edit/VEditPasteDraw.cpp
  edit/VEditPasteRender.cpp
  edit/VEditPolyText.cpp
  edit/VEditText.cpp
  edit/tools/VEditTool.cpp
  edit/tools/VEditToolArrowHead1.cpp
  edit/tools/VEditToolArrowLine.cpp
  edit/tools/VEditToolBrush.cpp
  edit/tools/VEditToolEllipse.cpp
  edit/tools/VEditToolLine.cpp
  edit/tools/VEditToolPolygon.cpp
  edit/tools/VEditToolRect.cpp
  edit/tools/VEditToolText.cpp
  edit/tools/VEditToolTextGeometry.cpp
  edit/tools/VEditToolTextRender.cpp
  emulator/ScanCommands.cpp
  emulator/ServiceCommands.cpp
  filters/ccitt/MhDecoder.cpp
  filters/ccitt/MhEncoder.cpp
  filters/jpegcodec/JpegDecoder.cpp
  filters/pdf/PdfFile.cpp
  frame/EditToolDialogBar.cpp
  frame/FrameCommandLine.cpp
  frame/MainDialogBar.cpp
  frame/MainFrameSettings.cpp
  frame/OptionGeneralPage.cpp
  frame/ThumbnailOptionPage.cpp
  frame/ToolOptionPage.cpp
  frame/UnitOptionPage.cpp
  frame/ViewOptionPage.cpp
  image/DibDraw.cpp
  image/DibMono.cpp
  image/DibResample.cpp
  image/ImageSettings.cpp
  imagecmd/BeforeAfterStrings.cpp
  imagecmd/BrightnessContrastDialog.cpp
  imagecmd/ColorModifyDialogEx.cpp
  imagecmd/Decrease256ColorDialog.cpp
  imagecmd/DecreaseBilevelDialog.cpp
  imagecmd/DecreaseColorDialog.cpp
  imagecmd/EdgeSharpeningDialog.cpp
  imagecmd/ImageInfoDialog.cpp
  imagecmd/MeasureDialog.cpp
  imagecmd/PageValueDialogs.cpp
  imagecmd/PointCorrectDialog.cpp
  imagecmd/ResizeDialog.cpp
  imagecmd/SelectColorDialog.cpp
  imagecmd/SelectColorToolDialog.cpp
  imagecmd/SetColorDialog.cpp
  imagecmd/SetColorToolDialog.cpp
  maintenance/AdjustCheckDialogs.cpp
  maintenance/AdjustDensityGainDialog.cpp
  maintenance/AdjustIdentityDialogs.cpp
  maintenance/AdjustPositionDialog.cpp
  maintenance/AdjustServicePanel.cpp
  maintenance/AdjustSleepControlDialog.cpp
  maintenance/ColorInspection.cpp
  maintenance/ColorMatchTable.cpp
  platform/core/Profile.cpp
  platform/raster/Pens.cpp
  platform/ui/ControlItems.cpp
  platform/ui/Cursor.cpp
  platform/ui/Dialog.cpp
  platform/ui/ListView.cpp
  platform/ui/Prompter.cpp
  platform/ui/ReportList.cpp
  platform/ui/StandardDialogs.cpp
  scan/ScanEngine.cpp
  scan/ScanMail.cpp
  scan/ScanPrint.cpp
  scan/pages/PageEntries.cpp
  scan/pages/ScanColorChange.cpp
  scan/pages/ScanDetailView.cpp
  scan/pages/ScanFileDialog.cpp
  scan/pages/ScanFilterColorOptions.cpp
  scan/pages/ScanFilterDialog.cpp
  scan/pages/ScanImageDialogAdjust.cpp
  scan/pages/ScanImageDialogViews.cpp
  scan/pages/ScanOptionDialog.cpp
  scan/pages/ScanPreview.cpp
  scan/pages/ScanPrintDialog.cpp
  scanner/color/ColorMatching2.cpp
  scanner/session/Adjust.cpp
  scanner/session/DeviceControl.cpp
  scanner/session/ScanSettings.cpp
  scanner/session/ScanStart.cpp
  scanner/session/Scanner.cpp
  scanner/transport/StillImageToolKitEx.cpp
  tests/app/PrintSetupTest.cpp
  tests/image/DibMonoEngineTest.cpp
  tests/image/PngCodecTest.cpp
  tests/image/RunLengthDecoderTest.cpp
  tests/image/TileTest.cpp
  tests/imagecmd/AdjustDialogTest.cpp
  tests/imagecmd/ColorModifyDialogTest.cpp
  tests/imagecmd/ImageInfoDialogTest.cpp
  tests/imagecmd/MeasureDialogTest.cpp
  tests/imagecmd/ResizeDialogTest.cpp
  tests/imagecmd/SelectColorToolTest.cpp
  tests/imagecmd/SetColorDialogTest.cpp
  tests/imagecmd/SetColorToolTest.cpp
  tests/imagecmd/ValueDialogsTest.cpp
  tests/imageops/ConvertBrightnessContrastTest.cpp
  tests/maintenance/ColorInspectionTest.cpp
  tests/netclient/DiscoveryTest.cpp
  tests/platform/raster/PensTest.cpp
  tests/scan/ScanFilterPageTest.cpp
  tests/scanner/ScannerOpenTest.cpp
)

function(kelda_unity_alone)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  # A source's properties belong to the folder of the target that compiles it, which need not be
  # the source's own folder: mark it in every folder.
  set(KELDA_UNITY_ALONE_ALL ${KELDA_UNITY_ALONE} ${KELDA_UNITY_LINKED_APART})
  set(dirs ${PROJECT_SOURCE_DIR})
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  list(TRANSFORM KELDA_UNITY_ALONE_ALL PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  foreach(source IN LISTS sources)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "cmake/Unity.cmake names a missing source: ${source}")
    endif()
  endforeach()
  set_source_files_properties(${sources} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
