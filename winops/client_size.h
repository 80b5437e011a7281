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
// size: a menu bar that wraps onto more rows, scroll bars that come and go. Told what each move
// gave, it names the next outer size to try, until the client size is exact, a move changed
// nothing (a window refusing the size), a size comes round again (a window flipping its scroll
// bars back and forth) or a few tries are spent.
class ClientSizeSearch {
  public:
    explicit ClientSizeSearch(ClientSize wanted) : wanted_(wanted) {}

    // The window's outer and client size after the last move; the next outer size to try, or
    // nothing when the search is over.
    std::optional<ClientSize> Observe(ClientSize outer, ClientSize client);
    bool Exact() const;
    // The outer size that came closest: of two equally close, the one that cuts the client
    // area short the less, then the one seen first.
    ClientSize Best() const;

  private:
    static constexpr int kMaxTries = 4;
    struct Seen {
        ClientSize outer, client;
    };
    ClientSize wanted_;
    Seen seen_[kMaxTries + 1] = {};
    int count_ = 0;
};
