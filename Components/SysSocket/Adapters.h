// The life of the adapter list, as the component's hooks drive it.
#pragma once

namespace sock
{

void StartAdapterList();
void RefreshAdapterListWhenDue();
void StopAdapterList();

} // namespace sock
