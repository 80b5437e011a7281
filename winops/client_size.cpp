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

int32_t& On(ClientSize& size, int axis)
{
    return axis == 0 ? size.width : size.height;
}

int32_t On(const ClientSize& size, int axis)
{
    return axis == 0 ? size.width : size.height;
}
} // namespace

Placement PlacementForClientSize(Placement current, ClientSize currentClient, ClientSize wanted)
{
    return {current.x, current.y, Wrap(int64_t{current.width} + wanted.width - currentClient.width),
            Wrap(int64_t{current.height} + wanted.height - currentClient.height)};
}

ClientSizeSearch::ClientSizeSearch(ClientSize wanted, ClientSize outer, ClientSize client)
    : wanted_(wanted)
{
    Placement first = PlacementForClientSize({0, 0, outer.width, outer.height}, client, wanted);
    firstMove_ = pendingAsk_ = {first.width, first.height};
    tries_[count_++] = {outer, outer, client};
    for (int axis = 0; axis < 2; ++axis)
        axes_[axis].base = On(outer, axis);
}

std::optional<ClientSize> ClientSizeSearch::Observe(ClientSize outer, ClientSize client)
{
    if (count_ > kMaxMoves) return std::nullopt;
    tries_[count_++] = {pendingAsk_, outer, client};
    // One move is kept for settling on the best size seen.
    if (client == wanted_ || count_ - 1 >= kMaxMoves - 1) return std::nullopt;
    ClientSize next = {NextOnAxis(0), NextOnAxis(1)};
    if (next == outer) return std::nullopt; // every direction has settled here
    for (int i = 1; i < count_; ++i)
        if (tries_[i].asked == next) return std::nullopt;
    pendingAsk_ = next;
    return next;
}

int32_t ClientSizeSearch::NextOnAxis(int axis)
{
    const Try& last = tries_[count_ - 1];
    const int32_t got = On(last.client, axis), outer = On(last.outer, axis);
    const int32_t wanted = On(wanted_, axis);
    Axis& state = axes_[axis];
    if (state.holding && got == state.heldClient) return state.heldAt;
    state.holding = false;
    if (got == wanted) {
        state = {state.base, true, outer, got};
        return outer;
    }
    const bool changed = got != On(tries_[count_ - 2].client, axis);
    // What the moves gave with the frame the window has now: with another frame (scroll bars
    // that came or went), sizes tell nothing of what this one allows.
    const int32_t frame = outer - got;
    bool shortSeen = false;
    int64_t smallestLongEnough = INT64_MAX; // the smallest outer size seen that cut nothing short
    for (int i = 1; i < count_; ++i) {
        const int32_t client = On(tries_[i].client, axis), seenOuter = On(tries_[i].outer, axis);
        if (seenOuter - client != frame) continue;
        if (client < wanted)
            shortSeen = true;
        else if (seenOuter < smallestLongEnough)
            smallestLongEnough = seenOuter;
    }
    if (got > wanted) {
        // Coming down from above onto a size the window takes, or refused: no nearer size left.
        if (shortSeen || !changed) return HoldBest(axis);
        state.base = outer;
        return Wrap(int64_t{outer} - (got - wanted));
    }
    const int32_t asked = On(last.asked, axis);
    if (changed) state.base = outer;
    int64_t next = int64_t{outer} + (wanted - got);
    if (!changed || next == asked) {
        // The correction changed nothing, or the window cut the size asked for back to this one
        // (a window that takes sizes in steps, or one at its limit): double the step. For steps
        // of any width this stops on the first size that is no longer short.
        next = state.base + 2 * (int64_t{asked} - state.base);
        // Beyond a size already seen to cut nothing short, no nearer one is to be found.
        if (next >= smallestLongEnough) return HoldBest(axis);
    }
    if (next <= asked || next > INT32_MAX) return HoldBest(axis);
    return static_cast<int32_t>(next);
}

int32_t ClientSizeSearch::HoldBest(int axis)
{
    const int32_t wanted = On(wanted_, axis);
    int best = 0;
    auto better = [&](int32_t got, int32_t than) {
        bool longEnough = got >= wanted, thanLongEnough = than >= wanted;
        if (longEnough != thanLongEnough) return longEnough;
        return longEnough ? got < than : got > than;
    };
    for (int i = 1; i < count_; ++i)
        if (better(On(tries_[i].client, axis), On(tries_[best].client, axis))) best = i;
    axes_[axis] = {axes_[axis].base, true, On(tries_[best].outer, axis),
                   On(tries_[best].client, axis)};
    return axes_[axis].heldAt;
}

bool ClientSizeSearch::Exact() const
{
    return tries_[count_ - 1].client == wanted_;
}

ClientSize ClientSizeSearch::Best() const
{
    int best = 0;
    auto shortfall = [this](const Try& seen) {
        return Shortfall(seen.client.width, wanted_.width) +
               Shortfall(seen.client.height, wanted_.height);
    };
    auto miss = [this](const Try& seen) {
        return Distance(seen.client.width, wanted_.width) +
               Distance(seen.client.height, wanted_.height);
    };
    for (int i = 1; i < count_; ++i) {
        int64_t s = shortfall(tries_[i]), bestShortfall = shortfall(tries_[best]);
        if (s < bestShortfall || (s == bestShortfall && miss(tries_[i]) < miss(tries_[best])))
            best = i;
    }
    return tries_[best].outer;
}
