// The six exports of imgfilter_jpeg.so: baseline JPEG files, JFIF or Exif, one page (type 33).

#include "filters/jpeg/JpegInstance.h"

FLT_DEFINE_FILTER_EXPORTS(flt::JpegInstance, flt::JpegFilterReadHeader)
