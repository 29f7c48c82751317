#pragma once

#include "engine/Adapters.h"
#include "engine/HashResults.h"

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// The types among these that no library of this installation can compute (a module missing
// beside the program): the set leaves them out, and the front ends name them once.
THashTypes UnavailableHashTypes(THashTypes types);
// "MD2, RipeMD128: not supported, libsumora-cryptopp.so was not found beside the program",
// translated; missing: what UnavailableHashTypes gave.
std::string UnavailableHashTypesText(THashTypes missing);

// One adapter per hash type, made when the type is first chosen, driving the active ones over
// the same bytes.
//
// Lanes: when the active types cost more than one core carries (by their NsPerByte in the
// hash-type table) and MaxLanes allows, Init splits them into lanes of about equal cost, each
// hashed by a thread of its own over the same buffers; types that cannot be split (one type,
// or MD2 beside cheap ones) still get one lane, so that reading overlaps hashing. A reader then
// takes a buffer with NextBuffer, fills it and hands it over with UpdateBuffer, which returns at
// once: it fills the next buffer of a small ring while the lanes hash the previous ones. Final
// waits for the lanes. A selection one core carries runs on the calling thread, as does everything
// when MaxLanes is 1. Threads: the set is driven from one thread; the lane threads are its own.
class TSumoraList {
public:
    // Buffers in the ring: a reader may be this many buffers ahead of the slowest lane.
    static constexpr int RingSize = 4;
    // A selection cheaper than this many nanoseconds a byte runs on one thread: it hashes
    // about as fast as a buffer is read from the page cache and handed to another thread.
    static constexpr double OneCoreNsPerByte = 1.0;

    // One byte's time, by the table's costs, for these types in the lanes Init would plan with
    // so many lanes at most: the slowest lane's.
    static double PlannedNsPerByte(THashTypes types, int maxLanes);
    // The type whose leaving out would save the largest share (0 to 1) of that time, or htNone.
    static THashType CostliestType(THashTypes types, int maxLanes, double& share);

    TSumoraList();
    ~TSumoraList();
    TSumoraList(const TSumoraList&) = delete;
    TSumoraList& operator=(const TSumoraList&) = delete;

    // Starts a computation. size, when known, is the number of bytes to come (MinLaneBytes).
    // Types no library can compute are left out of Types (UnavailableHashTypes).
    void Init(THashTypes types, std::uint64_t size = std::numeric_limits<std::uint64_t>::max());
    // Hashes count bytes of buffer before it returns.
    void Update(const void* buffer, std::uint32_t count);
    void UpdateString(std::string_view text);
    // A buffer of at least size bytes for UpdateBuffer. It waits while the lanes still read
    // every buffer of the ring.
    char* NextBuffer(std::uint32_t size);
    // Hashes count bytes of the buffer NextBuffer gave; the buffer stays the set's.
    void UpdateBuffer(char* buffer, std::uint32_t count);
    void Final();
    // Drops the buffers the lanes have not yet begun and waits until they are idle: after a
    // skip or an error the set is ready for the next Init within one buffer.
    void Abandon();
    // Writes the digest of each active type into list; other types of list are left alone.
    void GetDigests(THashList& list) const;

    // How many lanes the last Init made; 1 when the calling thread hashes alone.
    int LaneCount() const { return Plan.empty() ? 1 : int(Plan.size()); }
    // True when the computation runs on the calling thread, with no lane thread of its own.
    bool OnCallingThread() const { return Plan.empty(); }

    // Most threads hashing at once; 1 keeps every computation on the calling thread. Set it
    // between computations.
    int MaxLanes = 1;
    // An input of at most this many bytes runs on the calling thread: for one buffer, waking
    // the lanes and waiting for them costs about what they save.
    std::uint64_t MinLaneBytes = 262144;
    THashTypes Types = 0;
    // The types that take the bytes: all of Types but an ED2K that borrows MD4's digest.
    THashTypes FedTypes = 0;
    // Slot 0 stays empty, and so does the slot of a type never chosen (ED2K's is always made).
    std::array<std::unique_ptr<TSumora>, htLast + 1> Items;

private:
    // A read buffer left uninitialised: read() fills it, and zeroing it would touch every
    // page of it even for a file of a few bytes.
    class TReadBuffer {
    public:
        char* Reserve(std::uint32_t size) {
            if (Capacity < size) {
                Bytes.reset(new char[size]);
                Capacity = size;
            }
            return Bytes.get();
        }
        char* Data() const { return Bytes.get(); }

    private:
        std::unique_ptr<char[]> Bytes;
        std::uint32_t Capacity = 0;
    };

    struct TSlot {
        TReadBuffer Storage;
        const char* Data = nullptr;
        std::uint32_t Count = 0;
    };

    void PlanLanes(THashTypes types, std::uint64_t size);
    void LaneMain(std::size_t lane);
    void UpdateTypes(THashTypes types, const char* data, std::uint32_t count);
    void Publish(const char* data, std::uint32_t count, TSlot& slot);
    // Waits until every lane has taken every published buffer; lock is the set's lock.
    void WaitForLanes(std::unique_lock<std::mutex>& lock);

    std::vector<std::vector<THashType>> Plan; // the types of each lane
    TReadBuffer Single;                       // the buffer when the calling thread hashes alone

    // Shared with the lane threads, under Lock.
    std::mutex Lock;
    std::condition_variable WorkReady; // a buffer was published, or the lanes must quit
    std::condition_variable WorkDone;  // a lane finished a buffer
    std::array<TSlot, RingSize> Ring;
    std::uint64_t Published = 0;     // buffers handed to the lanes since the set was made
    std::vector<std::uint64_t> Done; // per lane thread: buffers it finished
    bool Dropping = false;           // lanes pass over the buffers still waiting
    bool Quit = false;
    std::vector<std::thread> Threads;

    std::uint64_t Fed = 0; // the bytes given since Init
};

// The digests of bytes held in memory, computed by a set of its own.
THashList HashBytes(std::string_view bytes, THashTypes types);
