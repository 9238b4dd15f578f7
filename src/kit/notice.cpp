/*
 * Lays out a box of text lines once, then paints it over a 32-bit picture: the box is dimmed in
 * place, framed and filled with scaled glyphs. The layer holds a private copy of the picture,
 * refreshes it from the reported changes, and draws the gauge marks and then the notice on that
 * copy. Since dimming works on what the pixels already hold, the copy must get the plain picture
 * back under the notice before every redraw.
 */
#include "kit/notice.h"

#include <algorithm>
#include <cstring>

#include "kit/contrast.h"

namespace {

// Padding counts from the box's outer edge, so the frame's 2 columns lie within it and 14 clear
// columns remain before the text.
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kFrame = 2;
// A notice at the top or bottom stands this far from the picture's edge.
constexpr int kMargin = 8;

int lineWidth(const NoticeLine& line) {
    return static_cast<int>(line.text.size()) * kCellWidth * line.scale;
}

}  // namespace

Notice::Notice(std::vector<NoticeLine> lines, NoticePlace place, int dim)
    : lines_(std::move(lines)), dim_(std::clamp(dim, 0, 7)) {
    int width = 0, height = 0;
    for (NoticeLine& line : lines_) {
        // The clamped scale is stored back, so that the measuring here and the drawing later agree
        // on it.
        line.scale = std::clamp(line.scale, 1, 4);
        width = std::max(width, lineWidth(line));
        // A line with empty text still takes its height: 28 rows at scale 2.
        height += kCellHeight * line.scale;
    }
    // A notice wider or taller than the picture is cut at its edges, never drawn beyond.
    box_.width = std::min(width + 2 * kPadX, kScreenWidth);
    // One line at scale 2 gives 28 + 24 = 52 rows; at the bottom its top is then 600 - 8 - 52 =
    // 540.
    box_.height = std::min(height + 2 * kPadY, kScreenHeight);
    box_.left = (kScreenWidth - box_.width) / 2;
    switch (place) {
        case NoticePlace::kCentre:
            box_.top = (kScreenHeight - box_.height) / 2;
            break;
        case NoticePlace::kTop:
            box_.top = std::min(kMargin, kScreenHeight - box_.height);
            break;
        case NoticePlace::kBottom:
            box_.top = std::max(0, kScreenHeight - kMargin - box_.height);
            break;
    }
}

Changes Notice::area() const {
    Changes area;
    if (empty()) return area;
    // The right end passed is one past the last column.
    for (int y = box_.top; y < box_.top + box_.height; ++y)
        area.addRow(y, box_.left, box_.left + box_.width);
    return area;
}

void Notice::draw(uint32_t* pixels, std::size_t pitch) const {
    if (empty()) return;
    const int right = box_.left + box_.width, bottom = box_.top + box_.height;
    // Each component shifted right, its bits that would run into the next one masked off.
    const uint32_t keep = (0xFFu >> dim_) * 0x010101u;
    for (int y = box_.top; y < bottom; ++y) {
        uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = box_.left; x < right; ++x) {
            bool frame = x < box_.left + kFrame || x >= right - kFrame || y < box_.top + kFrame ||
                         y >= bottom - kFrame;
            // With a dim of 2 the mask is 0x3F3F3F, so a component of 0x80 becomes 0x20; alpha is
            // set to full again.
            row[x] = frame ? kNoticeFrame : 0xFF000000 | ((row[x] >> dim_) & keep);
        }
    }
    const auto& glyphs = fontGlyphs();
    int top = box_.top + kPadY;
    for (const NoticeLine& line : lines_) {
        const int scale = line.scale;
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            // Without the cast, characters above 127 would give a negative index where char is
            // signed.
            const auto& glyph = glyphs[static_cast<unsigned char>(line.text[i])];
            const int left = box_.left + kPadX + static_cast<int>(i) * kCellWidth * scale;
            for (int gy = 0; gy < kCellHeight; ++gy) {
                for (int gx = 0; gx < kCellWidth; ++gx) {
                    if (((glyph[static_cast<std::size_t>(gy)] << gx) & 0x80) == 0) continue;
                    for (int sy = 0; sy < scale; ++sy) {
                        const int y = top + gy * scale + sy;
                        // Text in a box cut to the picture's size stops at the frame instead of
                        // painting over it.
                        if (y < box_.top + kFrame || y >= bottom - kFrame) continue;
                        uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
                        for (int sx = 0; sx < scale; ++sx) {
                            const int x = left + gx * scale + sx;
                            if (x >= box_.left + kFrame && x < right - kFrame) row[x] = line.ink;
                        }
                    }
                }
            }
        }
        top += kCellHeight * scale;
    }
}

Changes joinChanges(const Changes& a, const Changes& b) {
    Changes joined;
    for (std::size_t y = 0; y < a.rows.size(); ++y) {
        const ChangedColumns one = a.rows[y], other = b.rows[y];
        if (one.empty() && other.empty()) continue;
        // One span a row: columns 10 to 20 joined with 50 to 60 give 10 to 60, the gap included.
        const int left = one.empty()     ? other.left
                         : other.empty() ? one.left
                                         : std::min(one.left, other.left);
        const int right = one.empty()     ? other.right
                          : other.empty() ? one.right
                                          : std::max(one.right, other.right);
        joined.addRow(static_cast<int>(y), left, right);
    }
    return joined;
}

void NoticeLayer::show(Notice notice) {
    notice_ = std::move(notice);
    // A full copy also wipes the previous notice, whose box may have been larger.
    fresh_ = true;
}

void NoticeLayer::markGauge(bool on) {
    // While nothing was shown the copy missed the picture's changes, so switching on asks for a
    // full one; repeating the call does not.
    if (on && !gaugeMarks_) fresh_ = true;
    gaugeMarks_ = on;
}

const uint32_t* NoticeLayer::compose(const uint32_t* picture, Changes& changes, bool whole) {
    if (!shown()) return picture;
    if (composed_.empty()) composed_.assign(kPixelsPerPage, 0);
    Changes area;
    if (notice_) area = notice_->area();
    if (gaugeMarks_) area = joinChanges(area, speedGaugeMarksArea());
    if (whole || fresh_) {
        std::memcpy(composed_.data(), picture, composed_.size() * sizeof(uint32_t));
        fresh_ = false;
    } else {
        for (int i = 0; i < changes.count; ++i)
            copyChanged(picture, changes, changes.bands[static_cast<std::size_t>(i)], 1,
                        composed_.data(), kScreenWidth);
        // Under the notice, the picture as it is now: the notice dims it afresh.
        for (int i = 0; i < area.count; ++i)
            copyChanged(picture, area, area.bands[static_cast<std::size_t>(i)], 1, composed_.data(),
                        kScreenWidth);
    }
    if (gaugeMarks_) drawSpeedGaugeMarks(composed_.data());
    if (notice_) notice_->draw(composed_.data());
    // Joined after the copying, which needs the picture's own changes; the caller gets the
    // notice's area too, as it was redrawn.
    changes = joinChanges(changes, area);
    return composed_.data();
}
