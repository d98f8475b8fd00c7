// The libproc process list, built against the stand-in header of tests/support/maclibs
// and run here over a scripted process table.
#include "engine/platform/ProcessListMac.h"

#include <libproc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kestrovin;

namespace {

// A process table that the two C functions below answer from; the tests fill it in before each
// call to the list.
struct ScriptedProcessTable {
    std::vector<int32_t> pids;
    std::map<int, std::string> paths;
    int listingAnswer = -2; // -2: answer the table; anything else is answered as it is
    int listingErrno = 0;
    // Counts calls to proc_listallpids, so a row can check how often the list asked.
    int listings = 0;
};

// A global, since the extern "C" functions take no context; each row resets it.
ScriptedProcessTable table;

} // namespace

extern "C" int proc_listallpids(void* buffer, int buffersize)
{
    ++table.listings;
    if (table.listingAnswer != -2) {
        errno = table.listingErrno;
        return table.listingAnswer;
    }
    // Room is counted in whole int32 slots. When the table has more pids than fit, exactly room
    // ids are returned, which fills the buffer.
    const int room = buffersize / int(sizeof(int32_t));
    const int written = std::min(room, int(table.pids.size()));
    if (written > 0)
        std::memcpy(buffer, table.pids.data(), size_t(written) * sizeof(int32_t));
    return written;
}

extern "C" int proc_pidpath(int pid, void* buffer, uint32_t buffersize)
{
    const auto found = table.paths.find(pid);
    // An unknown pid answers 0, meaning no path.
    if (found == table.paths.end())
        return 0;
    // Copies at most buffersize bytes and writes no terminating null.
    const size_t length = std::min(found->second.size(), size_t(buffersize));
    std::memcpy(buffer, found->second.data(), length);
    return int(length);
}

TEST(ProcessListMac, ListsEveryPathAndAnswersAnEmptyListWhenNoProcessIsListed)
{
    struct Row {
        const char* name;
        std::vector<int32_t> pids;
        int listingAnswer;
        int listingErrno;
        QStringList expected;
        int listings;
    };
    std::vector<int32_t> many;
    QStringList manyPaths;
    for (int32_t pid = 1; pid <= 1500; ++pid)
        many.push_back(pid);
    for (int32_t pid = 1; pid <= 1500; pid += 500)
        manyPaths << QStringLiteral("/Applications/P%1.app/Contents/MacOS/p").arg(pid);
    // Ids 0, -3 and 8 have no path in the table. 1500 pids fill the first buffer, so two listings
    // are expected, and only pids 1, 501 and 1001 have paths.
    const Row rows[] = {
        {"no process listed", {}, -2, 0, {}, 1},
        {"the listing answers zero", {}, 0, 0, {}, 1},
        {"the listing answers below zero", {}, -1, EPERM, {}, 1},
        {"ids without a path or below one are left out",
         {0, -3, 7000, 8},
         -2,
         0,
         {QStringLiteral("/Users/a/Library/Application Support/Steam/steamapps/common/Game/game")},
         1},
        {"a full buffer is listed again with twice the room", many, -2, 0, manyPaths, 2},
    };
    for (const Row& row : rows) {
        // Clears every field, the listings counter included, before the row's values go in.
        table = {};
        table.pids = row.pids;
        table.listingAnswer = row.listingAnswer;
        table.listingErrno = row.listingErrno;
        table.paths[7000] = "/Users/a/Library/Application Support/Steam/steamapps/common/Game/game";
        for (int32_t pid = 1; pid <= 1500; pid += 500)
            table.paths[pid] = QStringLiteral("/Applications/P%1.app/Contents/MacOS/p").arg(pid).toStdString();
        try {
            // An exception is turned into a row failure, so the remaining rows still run.
            EXPECT_EQ(ProcessListMac().listProcessPaths(), row.expected) << row.name;
        } catch (const std::exception& error) {
            ADD_FAILURE() << row.name << " failed: " << error.what();
        }
        EXPECT_EQ(table.listings, row.listings) << row.name;
    }
}
