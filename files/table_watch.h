// How a host hears that a visit has rewritten the high-score table: a host
// that also is a TableWatch is told after each rewrite. The door keeps its
// bulletins fresh this way; the game never learns of it.
#pragma once

#include "host/host.h"

namespace zorvane {

class TableWatch {
  public:
    virtual void tableChanged() = 0;

  protected:
    ~TableWatch() = default;
};

// Tells host, when it watches; nothing otherwise.
inline void tellTableChanged(Host& host) {
    if (auto* watch = dynamic_cast<TableWatch*>(&host)) watch->tableChanged();
}

}  // namespace zorvane
