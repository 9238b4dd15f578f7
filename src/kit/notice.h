// Notices a display draws over the shown picture (the pause, the help, a screenshot's
// note, the state of a replay), in the kit's font, never on the game's pages: what the
// game drew stays as it drew it, and screenshots, traces and clips never see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/shown_picture.h"

constexpr uint32_t kNoticeInk = 0xFFFFFFFF;
constexpr uint32_t kNoticeFrame = 0xFFAAAAAA;

// One line of a notice: code page 437 characters, the font drawn `scale` times its size.
struct NoticeLine {
    std::string text;
    int scale = 2;
    uint32_t ink = kNoticeInk;
};

// Where a notice stands on the 800 x 600 picture.
enum class NoticePlace { kCentre, kTop, kBottom };

// Columns left..left+width-1 of rows top..top+height-1.
struct NoticeBox {
    int left = 0, top = 0, width = 0, height = 0;
};

// A box of lines, left-aligned, with a frame, the picture below it dimmed: to a quarter
// of its brightness, so that the game stays in view and a line reads over any colour, or
// to an eighth beneath a table of words.
class Notice {
public:
    static constexpr int kDim = 2;  // the picture's brightness shifted right by this
    static constexpr int kDeepDim = 3;
    Notice() = default;
    Notice(std::vector<NoticeLine> lines, NoticePlace place, int dim = kDim);
    const NoticeBox& box() const { return box_; }
    bool empty() const { return lines_.empty(); }
    // The rows and columns of the picture the notice covers.
    Changes area() const;
    // Draws the notice over `pixels`, 800 x 600 words 0xAARRGGBB, rows `pitch` words apart.
    void draw(uint32_t* pixels, std::size_t pitch = kScreenWidth) const;

private:
    std::vector<NoticeLine> lines_;
    NoticeBox box_;
    int dim_ = kDim;
};

// Every row and column that either holds.
Changes joinChanges(const Changes& a, const Changes& b);

// A notice kept over a picture that goes on changing beneath it (a replay at twice its
// speed, a note that stays a few seconds): the picture is copied where it changed, and
// the notice drawn on the copy again, so the picture itself stays the game's.
class NoticeLayer {
public:
    void show(Notice notice);
    void hide() { notice_.reset(); }
    // The readable view's marks at the ends of the speed gauge (kit/contrast.h), beside
    // any notice.
    void markGauge(bool on);
    bool shown() const { return notice_.has_value() || gaugeMarks_; }
    const Notice* notice() const { return notice_ ? &*notice_ : nullptr; }
    // The picture to show: `picture` (800 x 600 words, rows 800 apart) with the notice
    // over it. `changes` (what changed in `picture` since the last call) grows by the
    // notice's area. With `whole`, or a notice new since the last call, all of it is
    // copied.
    const uint32_t* compose(const uint32_t* picture, Changes& changes, bool whole);

private:
    std::optional<Notice> notice_;
    bool gaugeMarks_ = false;
    bool fresh_ = true;
    std::vector<uint32_t> composed_;
};
