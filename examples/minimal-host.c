/*
 * minimal-host.c - the smallest host of the Tessan driver: it loads the
 * driver, opens one printer with a configuration, reads its state, hands it
 * fiscal documents one after the other and prints each document's fiscal
 * data, then closes the printer.
 *
 *   minimal-host CONFIG [DOCUMENT...]
 *
 * CONFIG and each DOCUMENT are XML files (the driver reads a path as the
 * file's text). The driver is loaded from TESSAN_DRIVER when it is set,
 * else Tessan.dll (Windows: the program's folder first) or ./libTessan.so.
 * Exit status 0 when every call succeeded, 1 when one failed (the rest are
 * not made), 2 when the driver could not be loaded.
 *
 * Build, in the unpacked package:
 *   Linux    cc -Wall -Wextra -Iinclude -o minimal-host examples/minimal-host.c -ldl
 *   Windows  i686-w64-mingw32-gcc -Wall -Wextra -Iinclude -o minimal-host.exe
 *            examples/minimal-host.c
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ufr.h"

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
static Library OpenLibrary(const char* path) {
  return LoadLibraryA(path);
}
static void (*Symbol(Library lib, const char* name))(void) {
  return (void (*)(void))GetProcAddress(lib, name);
}
#define DEFAULT_DRIVER "Tessan.dll"
#else
#include <dlfcn.h>
typedef void* Library;
static Library OpenLibrary(const char* path) {
  return dlopen(path, RTLD_NOW);
}
static void (*Symbol(Library lib, const char* name))(void) {
  void (*fn)(void) = NULL;
  void* address = dlsym(lib, name);
  memcpy(&fn, &address, sizeof fn); /* POSIX: an object address that is a function's */
  return fn;
}
#define DEFAULT_DRIVER "./libTessan.so"
#endif

/* The exports this host calls, resolved by name. */
static struct {
  UFRMaxProtocolSupported_t maxProtocol;
  UFRInitXML_t initXml;
  UFRGetStatus_t getStatus;
  UFRFiscalDocument_t fiscalDocument;
  UFRGetLastLogicError_t lastError;
  UFRDone_t done;
} ufr;

/* The driver's replies: it never allocates memory for the host. */
static char reply[UFR_REPLY_BUFFER_SIZE];

/* A length byte and the characters after it. */
static void PrintShortString(const char* label, const uint8_t* text) {
  printf("%s%.*s\n", label, (int)text[0], (const char*)text + 1);
}

/* The driver asks the cashier something (paper out, a confirmation). A real
 * host shows a dialog; this one prints the question and answers OK where OK
 * is offered, else Cancel. It runs inside the call that asked, on the same
 * thread, and must not call the driver back. */
static void UFR_STDCALL OnDialog(void* instance, int32_t number, int32_t one, int32_t alsoOne,
                                 UFRDialogInfo* dialog) {
  (void)instance;
  (void)one;
  (void)alsoOne;
  printf("device %d asks:\n", (int)number);
  PrintShortString("  ", dialog->Message);
  dialog->Result = (dialog->Buttons & UFR_BTN_OK) ? UFR_MR_OK : UFR_MR_CANCEL;
  printf("  answered %s\n", dialog->Result == UFR_MR_OK ? "OK" : "Cancel");
}

/* After a call that did not return 0: the code and the driver's message. */
static int Failed(const char* call, int32_t code) {
  UFRLastLogicError error;
  memset(&error, 0, sizeof error);
  ufr.lastError(1, &error);
  printf("%s failed: %d\n", call, (int)code);
  PrintShortString("  ", error.MessageUtf8);
  return 1;
}

/* The fiscal data of a receipt: the GlobalId attribute of the reply, the
 * text of its QR code, with the XML's &amp; as &. */
static void PrintFiscalData(const char* xml) {
  static const char key[] = "GlobalId=\"";
  const char* start = strstr(xml, key);
  if (start == NULL) return;
  start += sizeof key - 1;
  printf("fiscal data: ");
  for (const char* p = start; *p != '\0' && *p != '"'; ++p) {
    if (strncmp(p, "&amp;", 5) == 0) {
      putchar('&');
      p += 4;
    } else {
      putchar(*p);
    }
  }
  putchar('\n');
}

static int Run(const char* config, char** documents, int count) {
  printf("protocol version: %d\n", (int)ufr.maxProtocol());

  /* Open device 1. Even a failed initialisation keeps the number taken
   * until UFRDone, so UFRDone follows in every case. */
  int32_t code = ufr.initXml(1, config, OnDialog, NULL, reply);
  if (code != 0) return Failed("UFRInitXML", code);
  static const char versionKey[] = "VersionInfo=\"";
  const char* version = strstr(reply, versionKey);
  if (version != NULL) {
    version += sizeof versionKey - 1;
    printf("driver %.*s\n", (int)strcspn(version, "\""), version);
  }

  UFRStatus status;
  memset(&status, 0, sizeof status);
  status.Size = UFR_STATUS_SIZE; /* the bytes this host supplies */
  code = ufr.getStatus(1, &status, UFR_SF_SHIFT_STATE | UFR_SF_SERIAL_NUM | UFR_SF_LAST_DOC_NUM);
  if (code != 0) return Failed("UFRGetStatus", code);
  PrintShortString("serial number: ", status.SerialNum);
  static const char* const shifts[] = {"closed", "open", "open over 24 hours"};
  printf("shift: %s, last document %d\n", status.ShiftState < 3 ? shifts[status.ShiftState] : "?",
         (int)status.LastDocNum);

  for (int i = 0; i < count; ++i) {
    memset(&status, 0, sizeof status);
    status.Size = UFR_STATUS_SIZE;
    status.XMLBuffer = reply; /* the document's fiscal data come back here */
    status.XMLBufferSize = (int32_t)sizeof reply;
    reply[0] = '\0';
    uint32_t filled = 0;
    code = ufr.fiscalDocument(1, documents[i], &status, &filled);
    if (code != 0) return Failed(documents[i], code);
    printf("%s: done\n", documents[i]);
    PrintFiscalData(reply);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: minimal-host CONFIG [DOCUMENT...]\n");
    return 2;
  }
  const char* path = getenv("TESSAN_DRIVER") != NULL ? getenv("TESSAN_DRIVER") : DEFAULT_DRIVER;
  Library lib = OpenLibrary(path);
  if (lib == NULL) {
    fprintf(stderr, "cannot load %s\n", path);
    return 2;
  }
  ufr.maxProtocol = (UFRMaxProtocolSupported_t)Symbol(lib, "UFRMaxProtocolSupported");
  ufr.initXml = (UFRInitXML_t)Symbol(lib, "UFRInitXML");
  ufr.getStatus = (UFRGetStatus_t)Symbol(lib, "UFRGetStatus");
  ufr.fiscalDocument = (UFRFiscalDocument_t)Symbol(lib, "UFRFiscalDocument");
  ufr.lastError = (UFRGetLastLogicError_t)Symbol(lib, "UFRGetLastLogicError");
  ufr.done = (UFRDone_t)Symbol(lib, "UFRDone");
  if (!ufr.maxProtocol || !ufr.initXml || !ufr.getStatus || !ufr.fiscalDocument || !ufr.lastError ||
      !ufr.done) {
    fprintf(stderr, "%s lacks an export\n", path);
    return 2;
  }

  int result = Run(argv[1], argv + 2, argc - 2);
  ufr.done(1);
  return result;
}
