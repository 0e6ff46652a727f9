#pragma once

#include <gmock/gmock.h>

#include "quorvin/Corvane.h"
#include "tests/harness/Files.h"

namespace quorvin::test
{

using Client = std::unique_ptr<void, decltype(&HandlerExit)>;

inline Client Own(RTS_HANDLE handle)
{
    return {handle, HandlerExit};
}

/// Puts the examples' simulated PLC into the working directory.
inline void InstallPlant()
{
    for (const std::string name : {"Plant.ini", "Plant.xml"})
        WriteFile(name, ReadFile(SourcePath("examples/" + name)));
}

} // namespace quorvin::test
