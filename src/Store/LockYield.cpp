/*
 * Lists the flag of each living Holder, under one mutex, for askToLetGo() to set.
 */
#include "Store/LockYield.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace LockYield {

namespace {

std::mutex holdersLock;
std::vector<std::atomic<bool>*> holders;

} // namespace

Holder::Holder(std::atomic<bool>& letGo) : letGo_(letGo)
{
    std::lock_guard guard(holdersLock);
    holders.push_back(&letGo_);
}

Holder::~Holder()
{
    // Waits out an askToLetGo() under way, so no flag is set after its Holder ends.
    std::lock_guard guard(holdersLock);
    holders.erase(std::find(holders.begin(), holders.end(), &letGo_));
}

void askToLetGo()
{
    std::lock_guard guard(holdersLock);
    for (std::atomic<bool>* letGo : holders)
        *letGo = true;
}

} // namespace LockYield
