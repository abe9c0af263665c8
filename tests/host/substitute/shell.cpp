// The shell library, loaded by name, and its ShellExecuteExA: the start that
// can ask for administrator rights.
#include "internal.h"

#include <strings.h>

// Runs the shell's start: a HostStart marked viaShell goes through the same HostStartedProgram and
// HostFinishStart as CreateProcessA, and a process handle is returned only when the mask asks for
// one. LoadLibraryA and GetProcAddress are the way to reach it. One static module object stands
// for shell32.dll, from which ShellExecuteExA is looked up; lookups on HOST_USER32 are passed to
// HostUser32Proc.
BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA info)
{
    HostCall call = HostCallOf(OP_ShellExecuteExA, info->lpFile);
    HostStart start = HostNewStart(call, true, info->lpDirectory);
    start.commandLine = info->lpParameters != nullptr ? info->lpParameters : "";
    start.startupSize = info->cbSize;
    start.shellMask = info->fMask;
    start.shellVerbNull = info->lpVerb == nullptr;
    start.shellWindowNull = info->hwnd == nullptr;
    start.shellShow = info->nShow;
    HostFile *program = HostStartedProgram(OP_ShellExecuteExA, true, &start);
    // Cleared first, so a failed start, a mask without SEE_MASK_NOCLOSEPROCESS, or
    // shellGivesNoProcess all return a null handle.
    info->hProcess = nullptr;
    if (program != nullptr && (info->fMask & SEE_MASK_NOCLOSEPROCESS) && !program->behaviour.shellGivesNoProcess)
        info->hProcess = (HANDLE)HostNewProcessObject(false, program->behaviour.exitCode);
    return HostFinishStart(&call, start, program, info->hProcess);
}

// The shell library is the only one the program loads, by name.
static struct HINSTANCE__ Shell32Module;

HMODULE WINAPI LoadLibraryA(LPCSTR name)
{
    HostCall call = HostCallOf(OP_LoadLibraryA, name);
    HMODULE module = nullptr;
    // The name is compared without case, so "SHELL32.DLL" loads. Under an injected failure the
    // error already set by HostFailing is not overwritten.
    if (!HostFailing(OP_LoadLibraryA) && strcasecmp(call.text.c_str(), "shell32.dll") == 0)
        module = &Shell32Module;
    else if (!Host.failing[OP_LoadLibraryA])
        Host.lastError = ERROR_MOD_NOT_FOUND;
    call.other = (uintptr_t)module;
    call.result = module != nullptr;
    HostRecord(call);
    return module;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name)
{
    HostCall call = HostCallOf(OP_GetProcAddress, name);
    FARPROC proc = nullptr;
    // The function name must match exactly, case included.
    if (!HostFailing(OP_GetProcAddress) && module == &Shell32Module && call.text == "ShellExecuteExA")
        proc = (FARPROC)(void (*)(void))ShellExecuteExA;
    else if (!Host.failing[OP_GetProcAddress] && module == HOST_USER32)
        proc = HostUser32Proc(call.text);
    else if (!Host.failing[OP_GetProcAddress])
        Host.lastError = ERROR_PROC_NOT_FOUND;
    call.result = proc != nullptr;
    HostRecord(call);
    return proc;
}
