// A stand-in installer for the Windows build's tests, built with MinGW: every run writes a record
// of the folder it ran in, the value of TAVELIN_PROBE_TAG, the name it was started by (argv[0])
// and its arguments, one a line in UTF-8, into the folder that TAVELIN_PROBE_RECORDS names. It
// writes run.<process id>.part and renames it into place when complete, so a test never reads
// half of one. When TAVELIN_PROBE_WINDOW is set, it then shows a message box with that title
// and waits until it is closed, as an installer's first window would.

#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static void writeLine(HANDLE file, const wchar_t* text) {
    char bytes[4 * 32768];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written = 0;
    if (length > 0)
        WriteFile(file, bytes, (DWORD)(length - 1), &written, NULL);
    WriteFile(file, "\n", 1, &written, NULL);
}

int wmain(int argc, wchar_t* argv[]) {
    wchar_t records[32768];
    if (GetEnvironmentVariableW(L"TAVELIN_PROBE_RECORDS", records, 32768) == 0)
        return 2;
    wchar_t part[33000];
    wchar_t done[33000];
    swprintf(part, 33000, L"%ls\\run.%lu.part", records, GetCurrentProcessId());
    swprintf(done, 33000, L"%ls\\run.%lu", records, GetCurrentProcessId());
    const HANDLE file =
        CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    wchar_t text[32768];
    GetCurrentDirectoryW(32768, text);
    writeLine(file, text);
    text[0] = L'\0';
    GetEnvironmentVariableW(L"TAVELIN_PROBE_TAG", text, 32768);
    writeLine(file, text);
    for (int i = 0; i < argc; ++i)
        writeLine(file, argv[i]);
    CloseHandle(file);
    if (!MoveFileW(part, done))
        return 4;
    wchar_t title[256];
    if (GetEnvironmentVariableW(L"TAVELIN_PROBE_WINDOW", title, 256) != 0)
        MessageBoxW(NULL, L"The installer has started.", title, MB_OK);
    return 0;
}
