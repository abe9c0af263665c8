// The launcher's environment: its variables, "PATH" and the per-drive "=X:"
// ones among them, which started programs inherit.
#include "internal.h"

#include <string.h>

static const DWORD ENVVAR_NOT_FOUND = 203;

// Names match without regard to case, through HostLower, and the first match in the list is
// returned.
static HostEnvironmentEntry *FindVariable(const std::string &name)
{
    for (HostEnvironmentEntry &entry : Host.environment) {
        if (HostLower(entry.name) == HostLower(name))
            return &entry;
    }
    return nullptr;
}

// An existing variable keeps the spelling its name was first given and takes only the new value; a
// new variable is appended at the end.
void HostSetEnvironment(const std::string &name, const std::string &value)
{
    HostEnvironmentEntry *entry = FindVariable(name);
    if (entry != nullptr)
        entry->value = value;
    else
        Host.environment.push_back(HostEnvironmentEntry{name, value});
}

// Only the first matching entry is removed; a name that is not there is no error and changes
// nothing.
void HostUnsetEnvironment(const std::string &name)
{
    for (size_t i = 0; i < Host.environment.size(); i++) {
        if (HostLower(Host.environment[i].name) == HostLower(name)) {
            Host.environment.erase(Host.environment.begin() + (long)i);
            return;
        }
    }
}

bool HostGetEnvironment(const std::string &name, std::string *value)
{
    HostEnvironmentEntry *entry = FindVariable(name);
    if (entry == nullptr)
        return false;
    *value = entry->value;
    return true;
}

// Arms a one-shot change: the next GetEnvironmentVariableA for this name sets the variable to
// value after it has read it, so only a later read sees the change.
void HostChangeAfterRead(const std::string &name, const std::string &value)
{
    Host.changeAfterRead = true;
    Host.changedName = name;
    Host.changedValue = value;
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    HostCall call = HostCallOf(OP_SetEnvironmentVariableA, name);
    call.result = !HostFailing(OP_SetEnvironmentVariableA);
    // An injected failure changes nothing and returns FALSE; a null value removes the variable.
    if (call.result) {
        if (value != nullptr)
            HostSetEnvironment(call.text, value);
        else
            HostUnsetEnvironment(call.text);
    }
    HostRecord(call);
    return (BOOL)call.result;
}

// Like Windows: too small a buffer gets the size needed, zero included.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    HostCall call = HostCallOf(OP_GetEnvironmentVariableA, name);
    call.values[0] = (int)size;
    std::string value;
    if (HostFailing(OP_GetEnvironmentVariableA)) {
        call.result = 0;
    } else if (!HostGetEnvironment(call.text, &value)) {
        // Only a missing variable sets lastError here.
        Host.lastError = ENVVAR_NOT_FOUND;
        call.result = 0;
    } else if (size <= value.size()) {
        call.result = value.size() + 1;
    } else {
        memcpy(buffer, value.c_str(), value.size() + 1);
        // On success the count leaves out the zero: "abc" copied into 4 bytes returns 3.
        call.result = value.size();
    }
    // The armed change fires after any read of its name, whether that read succeeded, missed or
    // failed, and then disarms itself.
    if (Host.changeAfterRead && HostLower(Host.changedName) == HostLower(call.text)) {
        Host.changeAfterRead = false;
        HostSetEnvironment(Host.changedName, Host.changedValue);
    }
    HostRecord(call);
    return (DWORD)call.result;
}
