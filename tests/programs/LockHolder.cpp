// Enters the process semaphore "lock", sets the events "held" and "stale", and leaves when "release" is set.
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSemProcess/SysSemProcess.h"
#include "support/Sync.h"

int main()
{
    const OwnedEvent held("held");
    const OwnedEvent release("release");
    const OwnedEvent stale("stale");
    SysSemProcessHandle lock = SysSemProcessCreate("lock", nullptr);
    if (SysSemProcessEnter(lock, kWaitForever) != ERR_OK || stale.Set() != ERR_OK || held.Set() != ERR_OK)
        return 1;
    if (release.Wait(kWaitForever) != ERR_OK)
        return 2;
    SysSemProcessLeave(lock);
    SysSemProcessDelete(lock);
    return 0;
}
