// The six exports of imgfilter_bmp.so: Windows bitmaps, uncompressed (type 0) and RLE8 (type 34).

#include "filters/bmp/BmpInstance.h"

FLT_DEFINE_FILTER_EXPORTS(flt::BmpInstance, flt::BmpReadHeader)
