// Windows implementation of the process layer: the arguments from the UTF-16 command line,
// standard streams that pass bytes unchanged and show UTF-8 on a console, and Ctrl+C that
// removes the temporary files first.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/pending_files.h"
#include "platform/process.h"
#include "platform/wide_text_win32.h"
#include "platform/worker_thread.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>

// The C runtime's argv holds the arguments in the ANSI code page, which loses every character
// outside it; the UTF-16 command line holds them all. CommandLineToArgvW splits it with the C
// runtime's rules for blanks, double quotes and backslashes, and never expands wildcards.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) {
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    arguments.push_back(wideToUtf8(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

namespace {

// Output to a console. The C runtime hands a console a message byte by byte, and a console
// decodes every write on its own, so that even in its UTF-8 code page a character of several
// bytes would come out as several replacement characters. So a standard stream that is a console
// is pointed at a pipe instead, and a thread gives what comes through it to the console as UTF-16
// (WriteConsoleW), holding back the first bytes of a character until the rest has come. The
// console's own settings, which other programs in it share, stay as they were. A process has one
// console: when both streams are on it, they share the pipe, which keeps their order.
struct ConsoleRelay {
  HANDLE console = INVALID_HANDLE_VALUE;
  HANDLE reader = INVALID_HANDLE_VALUE;
  HANDLE thread = nullptr;
  int descriptors[2] = {-1, -1};        // standard output's and standard error's, when relayed
  bool wasConsole[2] = {false, false};  // whether they were consoles when the process began
};
ConsoleRelay consoleRelay;

// How many bytes at the end of the first `size` bytes of `data` begin a UTF-8 sequence whose
// remaining bytes have not come yet.
size_t incompleteSequenceLength(const char* data, size_t size) {
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    unsigned char c = static_cast<unsigned char>(data[size - back]);
    if ((c & 0xC0) == 0x80) {
      continue;  // a continuation byte: its lead byte is further back
    }
    size_t length = 1;  // ASCII, or a byte that begins no sequence
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    return length > back ? back : 0;
  }
  return 0;
}

// What the relay reads at a time, and the most it hands on at once: a chunk and the start of a
// character held back from the chunk before.
const DWORD kRelayChunk = 4096;
const size_t kRelayBuffer = kRelayChunk + 3;

// Shows UTF-8 bytes on the console; bytes that are not UTF-8 show as replacement characters.
// Nothing here allocates: running out of memory in this thread must not end the process.
void writeToConsole(const char* data, size_t size) {
  wchar_t text[kRelayBuffer];  // UTF-8 never takes fewer bytes than UTF-16 takes units
  int length = size == 0 ? 0
                         : MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), text,
                                               static_cast<int>(kRelayBuffer));
  const wchar_t* next = text;
  DWORD left = length > 0 ? static_cast<DWORD>(length) : 0;
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(consoleRelay.console, next, left, &written, nullptr) || written == 0) {
      return;
    }
    next += written;
    left -= written;
  }
}

DWORD WINAPI relayToConsole(void*) {
  char buffer[kRelayBuffer];
  size_t held = 0;
  DWORD got = 0;
  while (ReadFile(consoleRelay.reader, buffer + held, kRelayChunk, &got, nullptr) && got > 0) {
    size_t size = held + got;
    held = incompleteSequenceLength(buffer, size);
    writeToConsole(buffer, size - held);
    memmove(buffer, buffer + size - held, held);
  }
  writeToConsole(buffer, held);  // a character cut off at the end shows as a replacement
  CloseHandle(consoleRelay.reader);
  return 0;
}

// At exit: everything still in the streams goes into the pipe, the pipe is closed, and the
// process ends only once the thread has shown all of it.
void finishConsoleRelay() {
  fflush(stdout);
  fflush(stderr);
  for (int descriptor : consoleRelay.descriptors) {
    if (descriptor >= 0) {
      _close(descriptor);
    }
  }
  WaitForSingleObject(consoleRelay.thread, INFINITE);
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Points the standard streams that are consoles at a pipe that a thread relays to the console.
// When anything fails, the streams stay as they are.
void relayConsoleOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  bool outputIsConsole = isConsole(output);
  bool errorIsConsole = isConsole(error);
  if (!outputIsConsole && !errorIsConsole) {
    return;
  }
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, nullptr, 0)) {
    return;
  }
  int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
  if (pipe < 0) {
    CloseHandle(reader);
    CloseHandle(writer);
    return;
  }
  // A handle of the relay's own: pointing a descriptor elsewhere closes the handle it had.
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, outputIsConsole ? output : error, process, &consoleRelay.console, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    _close(pipe);
    CloseHandle(reader);
    return;
  }
  consoleRelay.reader = reader;
  consoleRelay.thread = CreateThread(nullptr, 0, relayToConsole, nullptr, 0, nullptr);
  if (!consoleRelay.thread) {
    _close(pipe);
    CloseHandle(reader);
    CloseHandle(consoleRelay.console);
    return;
  }
  // The streams write at once, as they did to the console (a pipe would make them buffered).
  if (outputIsConsole && _dup2(pipe, 1) == 0) {
    consoleRelay.descriptors[0] = 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (errorIsConsole && _dup2(pipe, 2) == 0) {
    consoleRelay.descriptors[1] = 2;
    setvbuf(stderr, nullptr, _IONBF, 0);
  }
  _close(pipe);
  atexit(finishConsoleRelay);
}

}  // namespace

namespace {

// Ctrl+C, Ctrl+Break or a closed console window: the temporary files go before the process ends
// (returning FALSE lets the default handler end it).
BOOL WINAPI onConsoleControl(DWORD) {
  // Changes under way are let finish first (for at most two seconds), and no new one begins.
  stopPendingChanges([] { Sleep(1); }, 2000);
  forEachPendingFile(PendingKind::TempFile, [](const PendingFile& f) {
    std::wstring wide;
    if (widePath(f.path, &wide)) {
      DeleteFileW(wide.c_str());
    }
  });
  forEachPendingFile(PendingKind::TempFolder, [](const PendingFile& f) {
    std::wstring wide;
    if (widePath(f.path, &wide)) {
      RemoveDirectoryW(wide.c_str());
    }
  });
  return FALSE;
}

}  // namespace

// Messages hold paths as UTF-8 bytes: a console is given them through the relay above, pipes and
// files get them unchanged. The C runtime's text mode would write every line feed as CR LF.
// A console's Ctrl-C runs its handler on a thread of its own: workers need hold nothing back.
void beginWorkerThread() {}

void prepareProcess() {
  consoleRelay.wasConsole[0] = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  consoleRelay.wasConsole[1] = isConsole(GetStdHandle(STD_ERROR_HANDLE));
  relayConsoleOutput();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool isTerminal(FILE* file) {
  // The streams that were consoles may now write through the relay's pipe.
  if (file == stdout) {
    return consoleRelay.wasConsole[0];
  }
  if (file == stderr) {
    return consoleRelay.wasConsole[1];
  }
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &mode) != 0;
}
