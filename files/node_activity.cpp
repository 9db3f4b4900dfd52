// PLACEHOLDER: replaced by the real implementation
#include "files/node_activity.h"
namespace zorvane {
int writeNodeActivity(Host&, const char*) { return 0; }
int isOs2Present(Host&) { return 1; }
void setWindowTitle(Host&, const char*) {}
}  // namespace zorvane
