#include "engine/SumoraList.h"

#include "engine/DigestCores.h"
#include "engine/ED2K.h"
#include "engine/Errors.h"
#include "engine/HashResults.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

SUMORA_RESOURCESTRING(sTypesNotSupported, "usumora.stypesnotsupported", "%s: not supported");
SUMORA_RESOURCESTRING(sTypesModuleMissing, "usumora.stypesmodulemissing",
                      "%s: not supported, %s was not found beside the program");
SUMORA_RESOURCESTRING(sMoreBytesThanDeclared, "usumora.smorebytesthandeclared",
                      "More bytes were hashed than the size given at the start");

namespace {

double costOf(const std::vector<THashType>& lane) {
    double cost = 0;
    for (THashType t : lane)
        cost += HashTypeInfo(t)->NsPerByte;
    return cost;
}

// The costliest type first into the cheapest lane: within a few percent of the best split for
// ten types or fewer.
std::vector<std::vector<THashType>> splitByCost(std::vector<THashType> types, std::size_t lanes) {
    std::stable_sort(types.begin(), types.end(), [](THashType a, THashType b) {
        return HashTypeInfo(a)->NsPerByte > HashTypeInfo(b)->NsPerByte;
    });
    std::vector<std::vector<THashType>> plan(lanes);
    for (THashType t : types) {
        auto cheapest =
            std::min_element(plan.begin(), plan.end(),
                             [](const auto& a, const auto& b) { return costOf(a) < costOf(b); });
        cheapest->push_back(t);
    }
    std::erase_if(plan, [](const auto& lane) { return lane.empty(); });
    return plan;
}

double slowestLane(const std::vector<std::vector<THashType>>& plan) {
    double slowest = 0;
    for (const auto& lane : plan)
        slowest = std::max(slowest, costOf(lane));
    return slowest;
}

// The lanes PlanLanes chooses for these types (one lane: empty).
std::vector<std::vector<THashType>> bestPlan(const std::vector<THashType>& active, int maxLanes) {
    std::vector<std::vector<THashType>> best;
    if (maxLanes <= 1 || costOf(active) <= TSumoraList::OneCoreNsPerByte)
        return best;
    // Types that cannot be split still gain a lane of their own: the next buffer is then
    // read while they hash this one (cheaper selections gained nothing from it).
    best = {active};
    // More lanes only where they shorten the slowest one: all ten types wait for MD2
    // whether the other nine share one lane or three.
    double bestCost = costOf(active);
    for (std::size_t n = 2; n <= std::min(active.size(), std::size_t(maxLanes)); ++n) {
        auto plan = splitByCost(active, n);
        if (slowestLane(plan) < bestCost * 0.97) {
            bestCost = slowestLane(plan);
            best = std::move(plan);
        }
    }
    return best;
}

std::vector<THashType> typesOf(THashTypes types) {
    std::vector<THashType> active;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(types, t))
            active.push_back(t);
    return active;
}

} // namespace

double TSumoraList::PlannedNsPerByte(THashTypes types, int maxLanes) {
    const std::vector<THashType> active = typesOf(types);
    const auto plan = bestPlan(active, maxLanes);
    return plan.empty() ? costOf(active) : slowestLane(plan);
}

THashType TSumoraList::CostliestType(THashTypes types, int maxLanes, double& share) {
    share = 0;
    const double all = PlannedNsPerByte(types, maxLanes);
    THashType costliest = htNone;
    if (all <= 0)
        return costliest;
    for (THashType t : typesOf(types)) {
        const double saved = 1 - PlannedNsPerByte(types & ~HashTypeBit(t), maxLanes) / all;
        if (saved > share) {
            share = saved;
            costliest = t;
        }
    }
    return costliest;
}

THashTypes UnavailableHashTypes(THashTypes types) {
    // Asked once a type: making an adapter may load a library.
    enum : int { kUnknown, kAvailable, kMissing };
    static std::array<std::atomic<int>, htLast + 1> known{};
    THashTypes missing = 0;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(types, t))
            continue;
        std::atomic<int>& state = known[std::size_t(t)];
        if (state.load() == kUnknown) {
            try {
                TSumora::CreateByType(t);
                state = kAvailable;
            } catch (const ESumoraError&) {
                state = kMissing;
            }
        }
        if (state.load() == kMissing)
            missing |= HashTypeBit(t);
    }
    return missing;
}

std::string UnavailableHashTypesText(THashTypes missing) {
    const std::string names = HashTypesToText(missing, ", ");
    if (!CryptoppModuleLoaded())
        return FormatText(sTypesModuleMissing.Text(), {names, CryptoppModuleName()});
    return FormatText(sTypesNotSupported.Text(), {names});
}

TSumoraList::TSumoraList() {
    // ED2K's adapter is asked whether it borrows MD4's digest whatever the selection.
    Items[htED2K] = TSumora::CreateByType(htED2K);
}

TSumoraList::~TSumoraList() {
    {
        std::lock_guard guard(Lock);
        Quit = true;
    }
    WorkReady.notify_all();
    for (std::thread& thread : Threads)
        thread.join();
}

void TSumoraList::Init(THashTypes types, std::uint64_t size) {
    Abandon();
    // none has no adapter; keeping its bit would only make every loop test an empty slot.
    Types = types & AllHashTypes();
    if (const THashTypes missing = UnavailableHashTypes(Types))
        Types &= ~missing;
    // Adapters are made when first chosen: some libraries take milliseconds to start (OpenSSL
    // reads its configuration and loads providers), which a command hashing one small file
    // with CRC32 would otherwise pay for every type. The lanes are idle here, and PlanLanes
    // hands the set to them under the lock.
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t) && !Items[std::size_t(t)])
            Items[std::size_t(t)] = TSumora::CreateByType(t);
    // ED2K of data within its first block is MD4 of the same data: beside MD4 it takes MD4's
    // digest rather than hash the bytes a second time.
    auto& ed2k = static_cast<TSumoraED2K&>(*Items[htED2K]);
    const bool borrow =
        HasHashType(Types, htMD4) && HasHashType(Types, htED2K) && size < ED2KBlockSize;
    ed2k.Borrow(borrow ? &static_cast<const TSumoraEngine&>(*Items[htMD4]) : nullptr);
    FedTypes = borrow ? Types & ~HashTypeBit(htED2K) : Types;
    Fed = 0;
    PlanLanes(FedTypes, size);
    const bool shared = (FedTypes & (FedTypes - 1)) != 0;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (HasHashType(Types, t)) {
            Items[std::size_t(t)]->SetShared(shared);
            Items[std::size_t(t)]->Init();
        }
    }
}

void TSumoraList::PlanLanes(THashTypes types, std::uint64_t size) {
    std::vector<std::vector<THashType>> best;
    if (size > MinLaneBytes)
        best = bestPlan(typesOf(types), MaxLanes);
    std::lock_guard guard(Lock); // the lanes are idle; the lock orders this before their reads
    Plan = std::move(best);
    while (Threads.size() < Plan.size()) {
        Done.push_back(Published);
        Threads.emplace_back([this, lane = Threads.size()] { LaneMain(lane); });
    }
}

void TSumoraList::LaneMain(std::size_t lane) {
    std::unique_lock lock(Lock);
    for (;;) {
        WorkReady.wait(lock, [&] { return Quit || Done[lane] < Published; });
        if (Quit)
            return;
        const TSlot& slot = Ring[Done[lane] % RingSize];
        if (!Dropping && lane < Plan.size()) {
            const char* const data = slot.Data;
            const std::uint32_t count = slot.Count;
            lock.unlock();
            // The reader leaves this slot alone until Done says the lane has finished it.
            THashTypes types = 0;
            for (THashType t : Plan[lane])
                types |= HashTypeBit(t);
            UpdateTypes(types, data, count);
            lock.lock();
        }
        ++Done[lane];
        WorkDone.notify_all();
    }
}

void TSumoraList::UpdateTypes(THashTypes types, const char* data, std::uint32_t count) {
    // Several types go over the bytes a slice at a time, so that the next type finds the
    // slice still in the core's nearest cache rather than reading the whole buffer again.
    constexpr std::uint32_t kSlice = 16384;
    const std::uint32_t slice = (types & (types - 1)) != 0 ? kSlice : count;
    for (std::uint32_t at = 0; at < count; at += slice) {
        const std::uint32_t n = std::min(slice, count - at);
        for (THashType t = htFirst; t <= htLast; ++t)
            if (HasHashType(types, t))
                Items[std::size_t(t)]->Update(data + at, n);
    }
}

void TSumoraList::Update(const void* buffer, std::uint32_t count) {
    Fed += count;
    if (Plan.empty()) {
        UpdateTypes(FedTypes, static_cast<const char*>(buffer), count);
        return;
    }
    NextBuffer(0); // waits for a free slot; the caller's bytes are hashed where they are
    Publish(static_cast<const char*>(buffer), count, Ring[Published % RingSize]);
    std::unique_lock lock(Lock);
    WaitForLanes(lock);
}

void TSumoraList::UpdateString(std::string_view text) {
    // Update takes a 32-bit count; longer texts go in slices.
    while (!text.empty()) {
        std::size_t n = std::min<std::size_t>(text.size(), UINT32_MAX);
        Update(text.data(), std::uint32_t(n));
        text.remove_prefix(n);
    }
}

char* TSumoraList::NextBuffer(std::uint32_t size) {
    if (Plan.empty()) {
        return Single.Reserve(size);
    }
    std::unique_lock lock(Lock);
    // The slot's last buffer went out RingSize buffers ago; every lane must have finished it.
    WorkDone.wait(lock, [&] {
        return std::all_of(Done.begin(), Done.end(),
                           [&](std::uint64_t done) { return done + RingSize > Published; });
    });
    TSlot& slot = Ring[Published % RingSize];
    return slot.Storage.Reserve(size);
}

void TSumoraList::UpdateBuffer(char* buffer, std::uint32_t count) {
    if (Plan.empty()) {
        Update(buffer, count);
        return;
    }
    Fed += count;
    TSlot& slot = Ring[Published % RingSize];
    assert(buffer == slot.Storage.Data());
    Publish(buffer, count, slot);
}

void TSumoraList::Publish(const char* data, std::uint32_t count, TSlot& slot) {
    {
        std::lock_guard guard(Lock);
        slot.Data = data;
        slot.Count = count;
        ++Published;
    }
    WorkReady.notify_all();
}

void TSumoraList::WaitForLanes(std::unique_lock<std::mutex>& lock) {
    WorkDone.wait(lock, [&] {
        return std::all_of(Done.begin(), Done.end(),
                           [&](std::uint64_t done) { return done == Published; });
    });
}

void TSumoraList::Final() {
    if (!Plan.empty()) {
        std::unique_lock lock(Lock);
        WaitForLanes(lock);
    }
    // Data beyond the first block, though Init was told less, would leave a borrowed ED2K
    // wrong.
    if (static_cast<const TSumoraED2K&>(*Items[htED2K]).Borrows() && Fed >= ED2KBlockSize)
        throw ESumoraError(sMoreBytesThanDeclared.Text());
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            Items[std::size_t(t)]->Final();
}

void TSumoraList::Abandon() {
    if (Plan.empty())
        return;
    std::unique_lock lock(Lock);
    Dropping = true;
    WaitForLanes(lock);
    Dropping = false;
}

void TSumoraList::GetDigests(THashList& list) const {
    std::vector<std::pair<THashType, std::string>> digests;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            digests.emplace_back(t, Items[std::size_t(t)]->GetDigest());
    list.SetHashes(digests);
    if (HasHashType(Types, htED2K))
        list.SetED2KWithEmptyBlock(
            static_cast<const TSumoraED2K&>(*Items[htED2K]).GetDigestWithEmptyBlock());
}

THashList HashBytes(std::string_view bytes, THashTypes types) {
    TSumoraList set;
    set.Init(types);
    set.UpdateString(bytes);
    set.Final();
    THashList list;
    set.GetDigests(list);
    return list;
}
