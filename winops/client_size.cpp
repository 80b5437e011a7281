#include "winops/client_size.h"

namespace {
// No real window comes near the limits; impossible values wrap rather than overflow.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int64_t Distance(int32_t a, int32_t b)
{
    return a > b ? int64_t{a} - b : int64_t{b} - a;
}

int64_t Shortfall(int32_t got, int32_t wanted)
{
    return got < wanted ? int64_t{wanted} - got : 0;
}
} // namespace

Placement PlacementForClientSize(Placement current, ClientSize currentClient, ClientSize wanted)
{
    return {current.x, current.y, Wrap(int64_t{current.width} + wanted.width - currentClient.width),
            Wrap(int64_t{current.height} + wanted.height - currentClient.height)};
}

std::optional<ClientSize> ClientSizeSearch::Observe(ClientSize outer, ClientSize client)
{
    if (count_ > kMaxTries) return std::nullopt;
    bool changed = count_ == 0 || !(seen_[count_ - 1].client == client);
    seen_[count_++] = {outer, client};
    if (client == wanted_ || !changed || count_ > kMaxTries) return std::nullopt;
    ClientSize next = {Wrap(int64_t{outer.width} + wanted_.width - client.width),
                       Wrap(int64_t{outer.height} + wanted_.height - client.height)};
    for (int i = 0; i < count_; ++i)
        if (seen_[i].outer == next) return std::nullopt;
    return next;
}

bool ClientSizeSearch::Exact() const
{
    return count_ > 0 && seen_[count_ - 1].client == wanted_;
}

ClientSize ClientSizeSearch::Best() const
{
    int best = 0;
    auto miss = [this](const Seen& seen) {
        return Distance(seen.client.width, wanted_.width) +
               Distance(seen.client.height, wanted_.height);
    };
    auto shortfall = [this](const Seen& seen) {
        return Shortfall(seen.client.width, wanted_.width) +
               Shortfall(seen.client.height, wanted_.height);
    };
    for (int i = 1; i < count_; ++i) {
        if (miss(seen_[i]) < miss(seen_[best]) ||
            (miss(seen_[i]) == miss(seen_[best]) && shortfall(seen_[i]) < shortfall(seen_[best])))
            best = i;
    }
    return seen_[best].outer;
}
