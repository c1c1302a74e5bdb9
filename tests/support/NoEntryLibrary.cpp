// A library in the barcode generator's place that lacks its entry points:
// the driver must say so instead of calling into it.
extern "C" int TessanNotAGenerator() {
  return 0;
}
