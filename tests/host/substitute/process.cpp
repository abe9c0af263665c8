// Processes: CreateProcessA, the tail it shares with the shell's start, the
// waits and handles of started programs, and ExitProcess.
#include "internal.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

// Simulates program starts and the processes they leave behind. CreateProcessA and ShellExecuteExA
// both build a HostStart with HostNewStart, resolve the program through HostStartedProgram, and
// end in HostFinishStart, which records the call, keeps the start and runs the program's
// behaviour. Process and thread handles live in Host.processes. A wait marks a process ended, so
// that GetExitCodeProcess reports its code instead of STILL_ACTIVE's 259, and CloseHandle removes
// the handle. ExitProcess longjmps back to the setjmp in HostRunUntilExit, which must be active at
// the time.
static const DWORD STILL_ACTIVE_CODE = 259;
static const DWORD WAIT_FAILED_CODE = 0xFFFFFFFFu;

// Shared by HostRunUntilExit and ExitProcess: ExitArmed says a jump target exists, and ExitCode
// carries the code across the longjmp.
static jmp_buf ExitJump;
static bool ExitArmed;
static UINT ExitCode;

const std::vector<HostStart> &HostStarts()
{
    return Host.starts;
}

// Keeps only the starts whose error is ERROR_SUCCESS, in call order.
std::vector<HostStart> HostStarted()
{
    std::vector<HostStart> started;
    for (const HostStart &start : Host.starts) {
        if (start.error == ERROR_SUCCESS)
            started.push_back(start);
    }
    return started;
}

HostExit HostRunUntilExit(const std::function<void()> &body)
{
    // Armed before setjmp, because body may call ExitProcess at any depth.
    ExitArmed = true;
    // setjmp returns 0 on the way in and 1 after ExitProcess's longjmp. Disarming then makes a
    // later ExitProcess outside this function abort.
    if (setjmp(ExitJump) != 0) {
        ExitArmed = false;
        return HostExit{true, ExitCode};
    }
    body();
    ExitArmed = false;
    return HostExit{false, 0};
}

// Shares Host.nextHandle with HostNewObject, so process, thread and other handles never collide.
// After a reset the first handle is 0x10000 and the next 0x10004.
uintptr_t HostNewProcessObject(bool thread, DWORD exitCode)
{
    uintptr_t handle = Host.nextHandle;
    Host.nextHandle += 4;
    // A process starts with ended false; its exit code shows only after a wait.
    Host.processes[handle] = HostProcessObject{thread, exitCode, false};
    return handle;
}

HostStart HostNewStart(const HostCall &call, bool viaShell, const char *directory)
{
    HostStart start = {};
    start.viaShell = viaShell;
    start.application = call.text;
    start.directoryNull = directory == nullptr;
    // A null directory is recorded as the current directory at the call, with directoryNull set so
    // tests can tell the two apart.
    start.directory = directory != nullptr ? directory : Host.currentDirectory;
    start.environment = Host.environment;
    return start;
}

// The program named by path, or the error a start of it fails with
// (a "failing" path error of 0 included).
static DWORD FindProgram(const std::string &path, HostFile **program, std::string *full)
{
    // A lookup that finds nothing but reports error 0 is turned into ERROR_ACCESS_DENIED, so a
    // failed start never carries error 0.
    DWORD error = ERROR_SUCCESS;
    *program = HostLookup(path, &error, full);
    if (*program == nullptr)
        return error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED;
    if ((*program)->attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_ACCESS_DENIED;
    if (!(*program)->program)
        return ERROR_BAD_EXE_FORMAT;
    return ERROR_SUCCESS;
}

HostFile *HostStartedProgram(HostOp op, bool complete, HostStart *start)
{
    HostFile *program = nullptr;
    std::string full;
    // The order is fixed. An injected failure wins over incomplete arguments. Incomplete arguments
    // fail with ERROR_INVALID_PARAMETER without a lookup, which leaves program empty. A found
    // program can still fail with its configured error, for example createError 740.
    if (HostFailing(op))
        start->error = Host.lastError;
    else if (!complete)
        start->error = ERROR_INVALID_PARAMETER;
    else if ((start->error = FindProgram(start->application, &program, &full)) == ERROR_SUCCESS)
        start->error = start->viaShell ? program->behaviour.shellError : program->behaviour.createError;
    // The full path is recorded even when the start fails after the lookup.
    start->program = full;
    // Any error yields nullptr, so callers create no handles and RunProgram does nothing.
    return start->error == ERROR_SUCCESS ? program : nullptr;
}

// A copy, since the program may change the files it was found among.
static void RunProgram(const HostFile *program)
{
    if (program == nullptr || !program->behaviour.run)
        return;
    std::function<void()> run = program->behaviour.run;
    run();
}

BOOL HostFinishStart(HostCall *call, const HostStart &start, const HostFile *program, HANDLE process)
{
    // On success the process handle, which may be null for the shell, goes into the record. On
    // failure the start's error becomes the last error.
    if (start.error == ERROR_SUCCESS)
        call->other = (uintptr_t)process;
    else
        Host.lastError = start.error;
    call->result = start.error == ERROR_SUCCESS;
    // The call and the start are recorded before the program runs, so the program's own calls
    // follow the start in the record.
    HostRecord(*call);
    Host.starts.push_back(start);
    RunProgram(program);
    return (BOOL)call->result;
}

// Takes a copy and clears cb and the reserved2 pair, which are reported separately, so that only
// the remaining fields are tested.
static bool OthersZero(STARTUPINFOA copy)
{
    copy.cb = 0;
    copy.cbReserved2 = 0;
    copy.lpReserved2 = nullptr;
    return copy.lpReserved == nullptr && copy.lpDesktop == nullptr && copy.lpTitle == nullptr && copy.dwX == 0 &&
           copy.dwY == 0 && copy.dwXSize == 0 && copy.dwYSize == 0 && copy.dwXCountChars == 0 &&
           copy.dwYCountChars == 0 && copy.dwFillAttribute == 0 && copy.dwFlags == 0 && copy.wShowWindow == 0 &&
           copy.hStdInput == nullptr && copy.hStdOutput == nullptr && copy.hStdError == nullptr;
}

BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation)
{
    HostCall call = HostCallOf(OP_CreateProcessA, application);
    HostStart start = HostNewStart(call, false, currentDirectory);
    start.commandLine = commandLine != nullptr ? commandLine : "";
    // Records whether the writable command line lies in a live block of the launcher's heap.
    start.commandLineInHeap = commandLine != nullptr && HostInLiveBlock(commandLine);
    start.inheritHandles = inheritHandles != FALSE;
    start.creationFlags = creationFlags;
    start.securityNull = processAttributes == nullptr && threadAttributes == nullptr;
    start.environmentNull = environment == nullptr;
    if (startupInfo != nullptr) {
        start.startupSize = startupInfo->cb;
        start.startupOthersZero = OthersZero(*startupInfo);
        start.reserved2Pointer = startupInfo->lpReserved2;
        // Copies cbReserved2 bytes from lpReserved2; a null pointer leaves reserved2 empty
        // whatever the count.
        if (startupInfo->lpReserved2 != nullptr)
            start.reserved2.assign(startupInfo->lpReserved2, startupInfo->lpReserved2 + startupInfo->cbReserved2);
    }
    // The command line may be null; the other three pointers may not.
    bool complete = application != nullptr && startupInfo != nullptr && processInformation != nullptr;
    HostFile *program = HostStartedProgram(OP_CreateProcessA, complete, &start);
    if (program != nullptr) {
        // The process carries the program's exit code. The thread handle is marked thread, so
        // GetExitCodeProcess rejects it. The ids are fixed at 100 and 101.
        processInformation->hProcess = (HANDLE)HostNewProcessObject(false, program->behaviour.exitCode);
        processInformation->hThread = (HANDLE)HostNewProcessObject(true, 0);
        processInformation->dwProcessId = 100;
        processInformation->dwThreadId = 101;
    }
    return HostFinishStart(&call, start, program, program != nullptr ? processInformation->hProcess : nullptr);
}

static HostProcessObject *FindProcessObject(HANDLE handle)
{
    auto found = Host.processes.find((uintptr_t)handle);
    return found != Host.processes.end() ? &found->second : nullptr;
}

// The program runs to its end in the wait.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    HostCall call = HostCallOf(OP_WaitForSingleObject, nullptr);
    call.handle = (uintptr_t)handle;
    // The timeout is only recorded, so INFINITE appears as -1; a wait on a known handle returns at
    // once.
    call.values[0] = (int)milliseconds;
    HostProcessObject *object = FindProcessObject(handle);
    if (HostFailing(OP_WaitForSingleObject)) {
        call.result = WAIT_FAILED_CODE;
    } else if (object == nullptr) {
        Host.misuses++;
        Host.lastError = ERROR_INVALID_HANDLE;
        call.result = WAIT_FAILED_CODE;
    } else {
        // Thread handles are accepted too; the result 0 is WAIT_OBJECT_0.
        object->ended = true;
        call.result = 0;
    }
    HostRecord(call);
    return (DWORD)call.result;
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    HostCall call = HostCallOf(OP_GetExitCodeProcess, nullptr);
    call.handle = (uintptr_t)process;
    HostProcessObject *object = FindProcessObject(process);
    if (HostFailing(OP_GetExitCodeProcess)) {
        call.result = FALSE;
    } else if (object == nullptr || object->thread) {
        Host.misuses++;
        Host.lastError = ERROR_INVALID_HANDLE;
        call.result = FALSE;
    } else {
        *exitCode = object->ended ? object->exitCode : STILL_ACTIVE_CODE;
        call.result = TRUE;
    }
    HostRecord(call);
    return (BOOL)call.result;
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    HostCall call = HostCallOf(OP_CloseHandle, nullptr);
    call.handle = (uintptr_t)handle;
    if (HostFailing(OP_CloseHandle)) {
        call.result = FALSE;
    } else if (FindProcessObject(handle) == nullptr) {
        Host.misuses++;
        Host.lastError = ERROR_INVALID_HANDLE;
        call.result = FALSE;
    } else {
        Host.processes.erase((uintptr_t)handle);
        call.result = TRUE;
    }
    HostRecord(call);
    return (BOOL)call.result;
}

// ExitProcess cannot fail; HostFail does not apply to it.
void WINAPI ExitProcess(UINT exitCode)
{
    {
        // Scoped: the jump below skips the destructors of this frame.
        HostCall call = HostCallOf(OP_ExitProcess, nullptr);
        call.values[0] = (int)exitCode;
        HostRecord(call);
    }
    // With no HostRunUntilExit active there is nowhere to jump, so the test aborts.
    if (!ExitArmed) {
        fprintf(stderr, "substitute: ExitProcess(%u) outside HostRunUntilExit\n", exitCode);
        abort();
    }
    // Disarmed before the jump, so that a second ExitProcess after the return aborts.
    ExitArmed = false;
    ExitCode = exitCode;
    longjmp(ExitJump, 1);
}
