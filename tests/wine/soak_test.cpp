// A long session with the installed product: the real pointer sweeps the
// button row ten thousand times and the activation goes and comes back a
// thousand times. A picture, device context or memory block kept per
// message would show as growth of the process; the menu must still draw
// exactly the right pictures and end with 0 on Exit.
#include "menu_screen.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using namespace winetest;

constexpr int MOVES = 10000;
constexpr int ACTIVATIONS = 1000;
constexpr int BATCHES = 100;
constexpr long GROWTH_LIMIT_KB = 2048;

// Along the button row in window coordinates: the background left of Play,
// then each button and the gap after it, so that every move changes what
// the band shows. Batches of 100 moves end on Install and on Exit in turn.
struct Stop {
    int x, y;
    int lit;
};
const Stop Row[] = {
    {FRAME + 8, FRAME + 390, NONE},
    {FRAME + 80, FRAME + 394, PLAY},
    {FRAME + 160, FRAME + 394, NONE},
    {FRAME + 240, FRAME + 394, INSTALL},
    {FRAME + 320, FRAME + 394, NONE},
    {FRAME + 400, FRAME + 394, UNINSTALL},
    {FRAME + 476, FRAME + 394, NONE},
    {FRAME + 552, FRAME + 394, EXIT},
};
constexpr int ROW_LENGTH = int(sizeof Row / sizeof Row[0]);
static_assert((MOVES / BATCHES) % ROW_LENGTH == ROW_LENGTH / 2, "batches must end on a lit button");

// One line of Wine's gdi trace ("+pid" puts the Windows process id first):
// an "allocated" line gives the live count after it, a "freed" line the
// count before it.
bool ParseGdiLine(const char *line, std::string *process, bool *allocated, int *count, bool *memoryDc)
{
    const char *alloc = strstr(line, "trace:gdi:alloc_gdi_handle allocated ");
    const char *freed = strstr(line, "trace:gdi:free_gdi_handle freed ");
    if ((!alloc && !freed) || !strchr(line, ':'))
        return false;
    *process = std::string(line, size_t(strchr(line, ':') - line));
    *allocated = alloc != nullptr;
    *memoryDc = strstr(line, "NTGDI_OBJ_MEMDC") != nullptr;
    const char *slash = strrchr(line, '/');
    const char *number = slash;
    while (number > line && number[-1] >= '0' && number[-1] <= '9')
        number--;
    if (!slash || number == slash)
        return false;
    *count = atoi(number) - (*allocated ? 0 : 1);
    return true;
}

// Lowest live count of the process in bytes [from, to) of the log: between
// two complete draws the menu holds only what it keeps for good.
int LowestCount(const std::string &log, const std::string &process, size_t from, size_t to)
{
    int lowest = INT_MAX;
    size_t at = log.find('\n', from > 0 ? from - 1 : 0);
    at = from == 0 ? 0 : at + 1;
    while (at < to && at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos || end > to)
            break;
        std::string line = log.substr(at, end - at);
        std::string who;
        bool allocated, memoryDc;
        int count;
        if (ParseGdiLine(line.c_str(), &who, &allocated, &count, &memoryDc) && who == process)
            lowest = std::min(lowest, count);
        at = end + 1;
    }
    return lowest;
}

// The process that made most memory DCs, and how many: one per picture drawn.
std::string BusiestProcess(const std::string &log, int *draws)
{
    std::map<std::string, int> memoryDcs;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            break;
        std::string who;
        bool allocated, memoryDc;
        int count;
        if (ParseGdiLine(log.substr(at, end - at).c_str(), &who, &allocated, &count, &memoryDc) && allocated &&
            memoryDc)
            memoryDcs[who]++;
        at = end + 1;
    }
    auto busiest = std::max_element(memoryDcs.begin(), memoryDcs.end(),
                                    [](const auto &a, const auto &b) { return a.second < b.second; });
    *draws = busiest == memoryDcs.end() ? 0 : busiest->second;
    return busiest == memoryDcs.end() ? "" : busiest->first;
}

size_t LogSize(const Program &program)
{
    std::error_code error;
    size_t size = std::filesystem::file_size(program.LogPath(), error);
    return error ? 0 : size;
}

// The band of the client area that holds the four buttons.
const Rect BAND = {0, 346, CLIENT_WIDTH, BUTTON_HEIGHT};

class Soak : public ProgramCase, protected MenuOnScreen {
protected:
    void TearDown() override
    {
        if (!IsSkipped()) {
            EXPECT_TRUE(DeleteUninstallEntry());
        }
    }

    Rect BandOnScreen() const { return {Client().x + BAND.x, Client().y + BAND.y, BAND.width, BAND.height}; }

    // The pointer onto a stop, then the band must show what it lights. The
    // stop alternates by a pixel, so that a move to the stop the pointer is
    // already on is a real move.
    void ShowStop(const Stop &stop, const std::string &when)
    {
        nudge_ = 1 - nudge_;
        PointTo(outer_.x + stop.x, outer_.y + stop.y + nudge_);
        ASSERT_EQ("", WaitForPicture(BandOnScreen(), bands_[stop.lit + 1], bands_[0], HANG_LIMIT)) << when;
    }

    // The whole picture, then the band with each button lit or none.
    void SetUpPictures()
    {
        for (int lit = NONE; lit < BUTTON_COUNT; lit++)
            bands_.push_back(MenuPicture(true, lit).Crop(BAND));
    }

    Program menu_;
    std::vector<Image> bands_;
    int nudge_ = 0;
};

TEST_P(Soak, TenThousandMovesAndAThousandActivationsLeaveNothingBehind)
{
    SetUpPictures();
    ASSERT_TRUE(SetUninstallString(COMMAND));
    const std::string disc = MakeDisc(std::string("soak-") + CurrentProgram().name);
    ASSERT_TRUE(MapDrive('d', disc));
    Launch launch;
    launch.unixDir = disc;
    // Every GDI object the menu makes and frees, with the live count.
    launch.env = {{"WINEDEBUG", "+pid,-all,trace+gdi"}};
    ASSERT_TRUE(menu_.Start(launch));
    ASSERT_TRUE(menu_.WaitForWindow(HANG_LIMIT)) << "no window";
    outer_ = menu_.Outer();
    ASSERT_EQ("", WaitForScreen(Client(), MenuPicture(true, NONE), {}, HANG_LIMIT)) << "first picture";

    // Two complete hover draws after the first repaint: between them the
    // count is what the menu holds at rest.
    size_t firstFrom = LogSize(menu_);
    ASSERT_NO_FATAL_FAILURE(ShowStop(Row[7], "first hover on Exit"));
    ASSERT_NO_FATAL_FAILURE(ShowStop(Row[3], "then on Install"));
    size_t firstTo = LogSize(menu_);

    // Each move waits for its own picture, so that every one of them reaches
    // the menu as a hit test rather than being merged with the next.
    long residentAfterFirstThousand = -1;
    int moves = 0, activations = 0;
    for (int batch = 0; batch < BATCHES; batch++) {
        for (int i = 0; i < MOVES / BATCHES; i++, moves++) {
            ASSERT_NO_FATAL_FAILURE(ShowStop(Row[moves % ROW_LENGTH], "move " + std::to_string(moves + 1)));
        }
        if (moves == 1000)
            residentAfterFirstThousand = ResidentKb(menu_.WindowPid());
        // The batch ended on a lit button: losing the activation repaints
        // it at rest, and the next move lights it again.
        const Stop &last = Row[(moves - 1) % ROW_LENGTH];
        for (int i = 0; i < ACTIVATIONS / BATCHES; i++, activations++) {
            TakeActivation();
            ASSERT_EQ("", WaitForScreen(BandOnScreen(), bands_[0], {}, HANG_LIMIT))
                << "no repaint after activation " << activations + 1 << " was taken away";
            GiveActivation(menu_.Window());
            ASSERT_NO_FATAL_FAILURE(ShowStop(last, "activation " + std::to_string(activations + 1) + " given back"));
        }
    }

    // Still exactly the right picture wherever the pointer rests.
    for (const Stop &stop : Row) {
        ASSERT_NO_FATAL_FAILURE(ShowStop(stop, "after the soak"));
        ASSERT_EQ("", WaitForScreen(Client(), MenuPicture(true, stop.lit), {}, HANG_LIMIT)) << "after the soak";
    }
    long residentAtEnd = ResidentKb(menu_.WindowPid());
    size_t lastFrom = LogSize(menu_);
    ASSERT_NO_FATAL_FAILURE(ShowStop(Row[7], "last hover on Exit"));
    ASSERT_NO_FATAL_FAILURE(ShowStop(Row[1], "then on Play"));
    size_t lastTo = LogSize(menu_);

    ASSERT_GT(residentAfterFirstThousand, 0) << "no resident size for process " << menu_.WindowPid();
    ASSERT_GT(residentAtEnd, 0);
    EXPECT_LT(residentAtEnd - residentAfterFirstThousand, GROWTH_LIMIT_KB)
        << "resident memory grew from " << residentAfterFirstThousand << " kB after 1,000 moves to "
        << residentAtEnd << " kB";

    std::string log = ReadFile(menu_.LogPath()).value_or("");
    int draws = 0;
    std::string process = BusiestProcess(log, &draws);
    ASSERT_FALSE(process.empty()) << "no GDI trace in the menu's output";
    int first = LowestCount(log, process, firstFrom, firstTo);
    int last = LowestCount(log, process, lastFrom, lastTo);
    ASSERT_NE(INT_MAX, first) << "no GDI objects traced after the first repaint";
    EXPECT_EQ(first, last) << "live GDI objects of process " << process << " after the first repaint and after "
                           << moves << " moves and " << activations << " activations";
    printf("[ soak     ] %s: %d moves, %d activations, %d pictures drawn; resident %ld kB after 1,000 moves, "
           "%ld kB at the end; %d GDI objects after the first repaint, %d at the end\n",
           CurrentProgram().name, moves, activations, draws, residentAfterFirstThousand, residentAtEnd, first, last);

    ASSERT_NO_FATAL_FAILURE(ShowStop(Row[7], "pointer on Exit"));
    Click(1);
    EXPECT_EQ(std::optional<int>(0), menu_.WaitExit(HANG_LIMIT));
}

INSTANTIATE_FOR_BOTH_PROGRAMS(Soak);

}  // namespace
