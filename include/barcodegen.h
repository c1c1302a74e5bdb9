/*
 * The barcode generator library: the records and entry points that the
 * driver and the library (tools/barcodegen) share.
 *
 * The driver loads the library from its own folder for every barcode it
 * draws and releases it afterwards:
 *   Windows  BarCodeGen.dll     (32-bit, beside Tessan.dll)
 *   Linux    libBarCodeGen.so   (beside libTessan.so)
 *
 * Protocol: the driver calls the entry point twice with the same request.
 * The first call carries a null picture buffer and length 0; the library
 * answers with the length it needs in the reply. The second call carries a
 * buffer of that length, which the library fills. After either call the
 * request's Width and Height hold the picture's real size in dots.
 *
 * Picture: one bit per dot, 1 black; each row starts on a byte boundary
 * ((Width + 7) / 8 bytes), most significant bit leftmost; rows top down.
 *
 * The records are packed and little-endian. In the 32-bit Windows build the
 * address fields are 4 bytes wide (request 25 bytes, reply 12 bytes); in a
 * 64-bit build they are pointer-sized, which shifts the fields after them.
 */
#ifndef TESSAN_BARCODEGEN_H
#define TESSAN_BARCODEGEN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define BCG_CALL __stdcall
#else
#define BCG_CALL
#endif

#if defined(_WIN32)
#define BCG_LIBRARY_FILE "BarCodeGen.dll"
#else
#define BCG_LIBRARY_FILE "libBarCodeGen.so"
#endif

#define BCG_ENTRY_EX "GenerateEx"
#define BCG_ENTRY "Generate"

/* Symbologies (request field Symbology). */
#define BCG_CODE39 0x03
#define BCG_CODE128 0x06
#define BCG_EAN13 0x0E
#define BCG_QRCODE 0xFF

/* Result codes; the driver reads the code AND 127. */
#define BCG_OK 0
#define BCG_UNKNOWN_ERROR 1
#define BCG_INTERNAL_EXCEPTION 2
#define BCG_SMALL_BUFFER 3
#define BCG_UNKNOWN_CODE_TYPE 4
#define BCG_UNSUPPORTED_TEXT_POS 5
#define BCG_UNSUPPORTED_CORRECTION 6
#define BCG_INTERNAL_ERROR 7

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct BarCodeRequest {
  uint32_t Size;     /* sizeof(BarCodeRequest): 25 in the 32-bit build */
  uint8_t Symbology; /* BCG_EAN13 ... */
  int32_t Width;     /* in: wanted width in dots; out: the picture's */
  int32_t Height;    /* in: wanted height in dots; out: the picture's */
  int32_t Parameter; /* QR: correction level 0..3 (7, 15, 25, 30 %);
                        others: text 0 none, 1 top, 2 bottom, 3 both */
  const char* Value; /* the value, zero-terminated */
  uint32_t ValueLength;
} BarCodeRequest;

typedef struct BarCodeReply {
  uint32_t Size;    /* sizeof(BarCodeReply): 12 in the 32-bit build */
  uint8_t* Picture; /* in: the buffer, null on the first call */
  uint32_t Length;  /* in: the buffer's length; out: the bytes needed */
} BarCodeReply;
#pragma pack(pop)

typedef int32_t(BCG_CALL* BarCodeGenerate_t)(BarCodeRequest* request, BarCodeReply* reply);

#ifdef __cplusplus
} /* extern "C" */

#define BCG_ADDRESS_SHIFT (sizeof(void*) - 4)
static_assert(offsetof(BarCodeRequest, Size) == 0, "BarCodeRequest.Size");
static_assert(offsetof(BarCodeRequest, Symbology) == 4, "BarCodeRequest.Symbology");
static_assert(offsetof(BarCodeRequest, Width) == 5, "BarCodeRequest.Width");
static_assert(offsetof(BarCodeRequest, Height) == 9, "BarCodeRequest.Height");
static_assert(offsetof(BarCodeRequest, Parameter) == 13, "BarCodeRequest.Parameter");
static_assert(offsetof(BarCodeRequest, Value) == 17, "BarCodeRequest.Value");
static_assert(offsetof(BarCodeRequest, ValueLength) == 21 + BCG_ADDRESS_SHIFT,
              "BarCodeRequest.ValueLength");
static_assert(sizeof(BarCodeRequest) == 25 + BCG_ADDRESS_SHIFT, "BarCodeRequest size");
static_assert(offsetof(BarCodeReply, Size) == 0, "BarCodeReply.Size");
static_assert(offsetof(BarCodeReply, Picture) == 4, "BarCodeReply.Picture");
static_assert(offsetof(BarCodeReply, Length) == 8 + BCG_ADDRESS_SHIFT, "BarCodeReply.Length");
static_assert(sizeof(BarCodeReply) == 12 + BCG_ADDRESS_SHIFT, "BarCodeReply size");
#endif /* __cplusplus */

#endif /* TESSAN_BARCODEGEN_H */
