#pragma once

// The arithmetic of giving a window an exact client size, apart from any window.

#include <cstdint>
#include <optional>

struct Placement {
    int32_t x, y, width, height; // as MoveWindow takes them
};

struct ClientSize {
    int32_t width, height;
    bool operator==(const ClientSize&) const = default;
};

// Where a window goes and how big it gets for the wanted client size: it stays where it is and
// its frame keeps its width, so only the client area changes.
Placement PlacementForClientSize(Placement current, ClientSize currentClient, ClientSize wanted);

// The outer size that gives the wanted client size on a window whose frame changes with its
// size (a menu bar that wraps onto more rows, scroll bars that come and go) or that takes only
// some sizes (one that snaps to character cells or whole list items, one that Windows scales for
// its DPI, one with limits of its own). Told what each move gave, it names the next outer size
// to try, each direction on its own: first the correction by what the client area missed; where
// that changes nothing, steps that double until the client area is no longer short. It ends when
// the size is exact, every direction has settled, a size comes round again or the moves are spent.
class ClientSizeSearch {
  public:
    // The wanted client size, and the window's outer and client size before the first move.
    ClientSizeSearch(ClientSize wanted, ClientSize outer, ClientSize client);
    // The outer size of the first move: the frame kept as it is.
    ClientSize FirstMove() const { return firstMove_; }
    // The window's outer and client size after the last move; the next outer size to try, or
    // nothing when the search is over.
    std::optional<ClientSize> Observe(ClientSize outer, ClientSize client);
    bool Exact() const;
    // The outer size that came closest, the window as it was before the first move included: of
    // those that cut the client area short the least, the nearest to the wanted size, then the
    // one seen first.
    ClientSize Best() const;

  private:
    static constexpr int kMaxMoves = 7; // the first and the last, settling, move included
    struct Try {
        ClientSize asked, outer, client;
    };
    struct Axis {
        int32_t base = 0; // the outer size at which the client size last changed
        bool holding = false;
        int32_t heldAt = 0, heldClient = 0;
    };
    int32_t NextOnAxis(int axis);
    int32_t HoldBest(int axis);

    ClientSize wanted_;
    ClientSize firstMove_, pendingAsk_;
    Try tries_[kMaxMoves + 1] = {};
    int count_ = 0;
    Axis axes_[2];
};
