// A device node named by its path that has no port number of its own (a
// pty, a link elsewhere) gets a number of this process.
#include "platform/port_map.h"
#include "tests/support/test_support.h"

#include <unistd.h>

namespace {

class PortPaths : public ScratchDir {};

TEST_F(PortPaths, ANodeWithoutANumberIsReachedThroughAFreeVirtualNumber)
{
    // COM256 is held by a run-folder link (of a simulator): it is passed over.
    ASSERT_EQ(symlink("/dev/null", Port_Device_Path(256).c_str()), 0);
    int first = Port_Attach_Node("/dev/pts/71");
    EXPECT_EQ(first, 255);
    EXPECT_EQ(Port_Device_Path(255), "/dev/pts/71");
    EXPECT_EQ(Port_Attach_Node("/dev/pts/71"), 255) << "the same node keeps its number";
    EXPECT_EQ(Port_Attach_Node("/dev/pts/72"), 254);
    EXPECT_EQ(Port_Device_Path(254), "/dev/pts/72");
    EXPECT_EQ(Port_Device_Path(97), "/dev/ttyACM0") << "numbered nodes keep theirs";
    EXPECT_EQ(Port_Device_Path(256), dir_ + "/COM256");
}

}  // namespace
