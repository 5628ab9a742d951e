/*
 * Merges registered sources and a backend's own descriptors into a single poll(). The registry is
 * one process-wide list of raw pointers, so a source must be removed before it dies. A wait lays
 * out the caller's descriptors first and each source's block behind them, polls once, then hands
 * every block back to its source.
 */
#include "platform/backend/WaitSources.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace pickchar {

namespace {

std::vector<TWaitSource*>& Sources() {
    static std::vector<TWaitSource*> sources;
    return sources;
}

bool Registered(TWaitSource* source) {
    const auto& sources = Sources();
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

}  // namespace

void AddWaitSource(TWaitSource& source) {
    if (!Registered(&source)) Sources().push_back(&source);
}

void RemoveWaitSource(TWaitSource& source) { std::erase(Sources(), &source); }

bool HaveWaitSources() { return !Sources().empty(); }

void ServeWaitSources() {
    if (Sources().empty()) return;
    static std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    // The time stamp is shared by all callers; a call that comes too soon does nothing and leaves
    // arrived work for a later one.
    if (now - last < std::chrono::milliseconds(1)) return;
    last = now;
    WaitWithSources({}, 0);
}

bool WaitWithSources(std::span<pollfd> own, int timeoutMs) {
    if (Sources().empty()) {
        if (own.empty() && timeoutMs == 0) return true;
        const int n = poll(own.data(), own.size(), timeoutMs);
        return n >= 0 || errno == EINTR || errno == EAGAIN;
    }
    // A copy: a source's Dispatch may add or remove sources.
    const std::vector<TWaitSource*> sources = Sources();
    std::vector<pollfd> fds(own.begin(), own.end());
    std::vector<std::size_t> starts;
    starts.reserve(sources.size() + 1);
    for (TWaitSource* source : sources) {
        starts.push_back(fds.size());
        source->Prepare(fds, timeoutMs);
    }
    // The extra end mark gives the last block its length: with one own descriptor and sources
    // adding two and none, starts is 1, 3, 3.
    starts.push_back(fds.size());
    const int n = poll(fds.data(), fds.size(), timeoutMs);
    const bool failed = n < 0 && errno != EINTR && errno != EAGAIN;
    if (n < 0) {
        // After an interrupted or failed poll() the results mean nothing, so they are cleared, yet
        // the sources still get their Dispatch.
        for (pollfd& fd : fds) fd.revents = 0;
    }
    std::copy_n(fds.begin(), own.size(), own.begin());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::span<const pollfd> mine(fds.data() + starts[i], starts[i + 1] - starts[i]);
        // One that an earlier Dispatch of this round removed may be gone.
        if (Registered(sources[i])) sources[i]->Dispatch(mine);
    }
    return !failed;
}

}  // namespace pickchar
