#include "platform/window_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "kit/smooth_scale.h"

Placement placePicture(int width, int height, Scaling scaling) {
    Placement place;
    place.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
    if (scaling == Scaling::kWhole && width >= kScreenWidth && height >= kScreenHeight) {
        place.dest = SDL_Rect{(width - kScreenWidth * place.scale) / 2,
                              (height - kScreenHeight * place.scale) / 2,
                              kScreenWidth * place.scale, kScreenHeight * place.scale};
        return place;
    }
    double fit = std::min(static_cast<double>(width) / kScreenWidth,
                          static_cast<double>(height) / kScreenHeight);
    place.dest.w = static_cast<int>(std::lround(kScreenWidth * fit));
    place.dest.h = static_cast<int>(std::lround(kScreenHeight * fit));
    place.dest.x = (width - place.dest.w) / 2;
    place.dest.y = (height - place.dest.h) / 2;
    return place;
}

namespace {

SDL_Rect rectOf(const ChangedArea& area) {
    return SDL_Rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

std::size_t offsetOf(const ChangedArea& area) {
    return static_cast<std::size_t>(area.top) * kScreenWidth + static_cast<std::size_t>(area.left);
}

// Our 0xAARRGGBB words serve a display of 0x00RRGGBB pixels as they are (the top byte is
// not looked at), so a picture in that format is copied, not converted.
Uint32 pictureFormat(Uint32 displayFormat) {
    return displayFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                   : SDL_PIXELFORMAT_ARGB8888;
}

// The picture as a streaming texture that an SDL renderer scales: nearest to the
// largest whole multiple, then smoothed to the window through a second texture.
class TexturePicture final : public WindowPicture {
public:
    TexturePicture(SDL_Renderer* renderer, Scaling scaling)
        : renderer_(renderer), scaling_(scaling) {}
    ~TexturePicture() override {
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        if (frame_) SDL_DestroyTexture(frame_);
        SDL_DestroyRenderer(renderer_);
    }
    TexturePicture(const TexturePicture&) = delete;
    TexturePicture& operator=(const TexturePicture&) = delete;

    bool open(SDL_Window* window, std::string& error) {
        frame_ = SDL_CreateTexture(renderer_, pictureFormat(SDL_GetWindowPixelFormat(window)),
                                   SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        if (!frame_) {
            error = SDL_GetError();
            return false;
        }
        SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
        // A texture with alpha blends by default; ours is opaque, and copying it
        // without blending lets a software renderer copy rows instead of mixing pixels.
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        return true;
    }

    void show(const uint32_t* pixels, const Changes& changes, bool whole) override {
        if (changes.empty() && !whole) return;
        for (int i = 0; i < changes.count; ++i) {
            SDL_Rect band = rectOf(changes.bands[i]);
            SDL_UpdateTexture(frame_, &band, pixels + offsetOf(changes.bands[i]), kScreenWidth * 4);
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (w <= 0 || h <= 0) return;  // minimised: nothing to draw
        Placement place = placePicture(w, h, scaling_);
        if (!place.sharp() && (place.scale != upscale_ || !upscaled_)) {
            if (upscaled_) SDL_DestroyTexture(upscaled_);
            upscaled_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kScreenWidth * place.scale, kScreenHeight * place.scale);
            if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
            upscale_ = place.scale;
        }
        if (place.sharp() || !upscaled_) {
            // Nothing to smooth: one nearest copy straight to the window.
            if (place.dest.w != w || place.dest.h != h) {
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
                SDL_RenderClear(renderer_);
            }
            SDL_RenderCopy(renderer_, frame_, nullptr, &place.dest);
        } else if (SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
            SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, upscaled_, nullptr, &place.dest);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    SDL_Renderer* renderer_;
    Scaling scaling_;
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* upscaled_ = nullptr;
    int upscale_ = 0;
};

// The picture written by the processor into the window's own surface. Only the bands that
// changed are turned into window pixels and sent to the display: in play most of the sky
// stays black, and a picture sent whole 60 times a second would cost more than the game
// itself. At a whole multiple each pixel is repeated; at other sizes it is smoothed, as
// nearest to the whole multiple and then linearly to the window, as a renderer would.
class SurfacePicture final : public WindowPicture {
public:
    SurfacePicture(SDL_Window* window, Scaling scaling) : window_(window), scaling_(scaling) {}
    ~SurfacePicture() override {
        if (upscaled_) SDL_FreeSurface(upscaled_);
        if (picture_) SDL_FreeSurface(picture_);
    }
    SurfacePicture(const SurfacePicture&) = delete;
    SurfacePicture& operator=(const SurfacePicture&) = delete;

    bool open(std::string& error) {
        if (SDL_GetWindowSurface(window_)) return true;
        error = SDL_GetError();
        return false;
    }

    // At its own size the picture is kept in the window's surface, where it lands, and
    // converted straight into it: nothing is copied, only sent.
    PictureMemory memory() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w <= 0 || surface->h <= 0) return {};
        const bool fresh = noticeSurface(surface);
        const Placement place = placePicture(surface->w, surface->h, scaling_);
        // Smoothed, the rows are turned into words as they are scaled: words kept for
        // the whole picture would be written and read again for nothing.
        if (!place.sharp() && holdsPictureWords(surface))
            return PictureMemory{nullptr, 0, fresh, true};
        if (!place.sharp() || place.scale != 1 || SDL_MUSTLOCK(surface) ||
            !holdsPictureWords(surface))
            return {};
        return PictureMemory{origin(surface, place), static_cast<std::size_t>(surface->pitch / 4),
                             fresh};
    }

    void show(const uint32_t* pixels, const Changes& changes, bool whole) override {
        Placement place;
        SDL_Surface* surface = surfaceToDraw(changes, whole, place);
        if (!surface) return;
        if (place.sharp() && place.scale == 1 && pixels == origin(surface, place)) {
            redrawDue_ = false;
            sendInPlace(surface, changes, whole, place);
            return;
        }
        if (!wrap(pixels, surface->format->format)) return;
        redrawDue_ = false;
        if (!place.sharp() && holdsPictureWords(surface)) {
            showSmoothed(surface, pixels, changes, whole, place);
            return;
        }
        if (!whole && place.sharp()) {
            // A surface of the picture's own words takes the changed columns row by row;
            // SDL copies rectangles, and the box around a slanting line that moved is
            // mostly pixels that did not change.
            const bool byRows = holdsPictureWords(surface);
            if (byRows && SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
            std::array<SDL_Rect, Changes::kMaxBands> sent{};
            for (int i = 0; i < changes.count; ++i) {
                SDL_Rect from = rectOf(changes.bands[i]);
                sent[i] = windowRect(from, place);
                if (byRows) {
                    copyChanged(pixels, changes, changes.bands[i], place.scale,
                                origin(surface, place),
                                static_cast<std::size_t>(surface->pitch / 4));
                } else {
                    copy(&from, surface, sent[i]);
                }
            }
            if (byRows && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            SDL_UpdateWindowSurfaceRects(window_, sent.data(), changes.count);
            return;
        }
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (place.sharp()) {
            copy(nullptr, surface, place.dest);
        } else {
            smooth(surface, place.scale, place.dest);
        }
        SDL_UpdateWindowSurface(window_);
    }

    void showPage(const ShownPicture& shown, const Changes& changes, bool whole) override {
        Placement place;
        SDL_Surface* surface = surfaceToDraw(changes, whole, place);
        if (!surface) return;
        if (place.sharp() || !holdsPictureWords(surface)) {
            // Not smoothed after all (the surface changed since memory()): the next
            // picture, kept in words again, is drawn whole.
            redrawDue_ = true;
            return;
        }
        redrawDue_ = false;
        showSmoothed(surface, ScaleSource(shown.shownPage(), shown.colours()), changes, whole,
                     place);
    }

private:
    // The surface to draw this picture into and where the picture lands in it; `whole` is
    // set when a new surface is still to be drawn whole. nullptr when there is nothing to
    // draw (nothing changed, or the window is minimised).
    SDL_Surface* surfaceToDraw(const Changes& changes, bool& whole, Placement& place) {
        if (changes.empty() && !whole && !redrawDue_) return nullptr;
        // A resized window has a new surface; SDL makes it when it is asked for.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w <= 0 || surface->h <= 0) return nullptr;
        noticeSurface(surface);
        whole = whole || redrawDue_;
        place = placePicture(surface->w, surface->h, scaling_);
        return surface;
    }

    // A new surface (the window resized, and the event not read yet) holds nothing yet:
    // true, and the next picture is drawn whole.
    bool noticeSurface(const SDL_Surface* surface) {
        if (surface == surface_ && surface->w == surfaceWidth_ && surface->h == surfaceHeight_)
            return false;
        surface_ = surface;
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        redrawDue_ = true;
        return true;
    }

    // Where a part of the picture lands in the window at a whole multiple.
    static SDL_Rect windowRect(const SDL_Rect& from, const Placement& place) {
        return SDL_Rect{place.dest.x + from.x * place.scale, place.dest.y + from.y * place.scale,
                        from.w * place.scale, from.h * place.scale};
    }

    // The picture's top left in the surface (scaled, when it is).
    static uint32_t* origin(SDL_Surface* surface, const Placement& place) {
        const auto pitch = static_cast<std::size_t>(surface->pitch / 4);
        return static_cast<uint32_t*>(surface->pixels) +
               static_cast<std::size_t>(place.dest.y) * pitch +
               static_cast<std::size_t>(place.dest.x);
    }

    // Pixels of the picture's own four-byte words (see pictureFormat), rows whole words apart:
    // the picture is copied or converted into them as it is, and our scaler, which mixes
    // each of a pixel's four bytes alone, writes them.
    static bool holdsPictureWords(const SDL_Surface* surface) {
        const Uint32 format = surface->format->format;
        return surface->format->BytesPerPixel == 4 && surface->pitch % 4 == 0 &&
               pictureFormat(format) == format;
    }

    // The picture already in the surface at its own size: what changed is sent, or all of
    // it with the bars around it.
    void sendInPlace(SDL_Surface* surface, const Changes& changes, bool whole,
                     const Placement& place) {
        if (whole) {
            fillBars(surface, place.dest);
            SDL_UpdateWindowSurface(window_);
            return;
        }
        std::array<SDL_Rect, Changes::kMaxBands> sent{};
        for (int i = 0; i < changes.count; ++i)
            sent[i] = windowRect(rectOf(changes.bands[i]), place);
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), changes.count);
    }

    // Away from a whole multiple only the rows and columns that the changed bands reach
    // through the filter are scaled again and sent; the bars are filled only when the
    // window is drawn whole.
    void showSmoothed(SDL_Surface* surface, ScaleSource pixels, const Changes& changes, bool whole,
                      const Placement& place) {
        if (!scaler_ || scaler_->width() != place.dest.w || scaler_->height() != place.dest.h ||
            scaler_->multiple() != place.scale) {
            scaler_.emplace(place.dest.w, place.dest.h, place.scale);
            whole = true;
        }
        std::array<ScaledArea, Changes::kMaxBands> areas{};
        int count = 0;
        if (whole) {
            areas[0] = ScaledArea{0, 0, place.dest.w, place.dest.h};
            count = 1;
        } else {
            for (int i = 0; i < changes.count; ++i) {
                const ChangedArea& band = changes.bands[i];
                ScaledArea area = scaler_->reach(band.left, band.top, band.right, band.bottom);
                if (area.empty()) continue;
                // Bands lie top to bottom, and so do their reaches; where two meet, one
                // copy does for both.
                if (count > 0 && area.top <= areas[count - 1].bottom) {
                    ScaledArea& last = areas[count - 1];
                    last.left = std::min(last.left, area.left);
                    last.right = std::max(last.right, area.right);
                    last.bottom = std::max(last.bottom, area.bottom);
                } else {
                    areas[count++] = area;
                }
            }
            if (count == 0) return;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        if (whole) fillBars(surface, place.dest);
        const auto pitch = static_cast<std::size_t>(surface->pitch / 4);
        uint32_t* to = origin(surface, place);
        if (whole) {
            scaler_->scale(pixels, areas[0], to, pitch);
        } else {
            for (int i = 0; i < changes.count; ++i)
                scaler_->scaleChanged(pixels, changes, changes.bands[i], to, pitch);
        }
        std::array<SDL_Rect, Changes::kMaxBands> sent{};
        for (int i = 0; i < count; ++i) {
            const ScaledArea& area = areas[i];
            sent[i] = SDL_Rect{place.dest.x + area.left, place.dest.y + area.top,
                               area.right - area.left, area.bottom - area.top};
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole) {
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_UpdateWindowSurfaceRects(window_, sent.data(), count);
        }
    }

    // The black either side of (or above and below) the picture.
    static void fillBars(SDL_Surface* surface, const SDL_Rect& dest) {
        const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        const SDL_Rect bars[] = {
            {0, 0, surface->w, dest.y},
            {0, dest.y + dest.h, surface->w, surface->h - dest.y - dest.h},
            {0, dest.y, dest.x, dest.h},
            {dest.x + dest.w, dest.y, surface->w - dest.x - dest.w, dest.h},
        };
        for (const SDL_Rect& bar : bars) {
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
        }
    }

    // An SDL surface over the caller's pixels, in the format that suits the window.
    bool wrap(const uint32_t* pixels, Uint32 displayFormat) {
        Uint32 format = pictureFormat(displayFormat);
        if (picture_ && picture_->pixels == pixels && picture_->format->format == format)
            return true;
        if (picture_) SDL_FreeSurface(picture_);
        // SDL only reads from a surface that is the source of a copy.
        picture_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), kScreenWidth,
                                                      kScreenHeight, 32, kScreenWidth * 4, format);
        if (picture_) SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
        return picture_ != nullptr;
    }

    // A part of the picture (all of it for nullptr) to the same place at the whole multiple:
    // a plain copy at 1, each pixel repeated at more.
    void copy(const SDL_Rect* from, SDL_Surface* surface, SDL_Rect to) {
        if (to.w == (from ? from->w : kScreenWidth)) {
            SDL_BlitSurface(picture_, from, surface, &to);
        } else {
            SDL_BlitScaled(picture_, from, surface, &to);
        }
    }

    void smooth(SDL_Surface* surface, int scale, SDL_Rect dest) {
        SDL_Surface* sharp = picture_;
        const Uint32 format = surface->format->format;
        if (scale > 1 || picture_->format->format != format) {
            if (upscaled_ &&
                (upscaled_->w != kScreenWidth * scale || upscaled_->format->format != format)) {
                SDL_FreeSurface(upscaled_);
                upscaled_ = nullptr;
            }
            if (!upscaled_) {
                upscaled_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * scale,
                                                           kScreenHeight * scale, 32, format);
            }
            if (!upscaled_) return;
            SDL_BlitScaled(picture_, nullptr, upscaled_, nullptr);
            sharp = upscaled_;
        }
        // Smoothing works on four-byte pixels of one format; any other display gets nearest.
        SDL_Rect smoothed = dest;
        if (surface->format->BytesPerPixel != 4 ||
            SDL_SoftStretchLinear(sharp, nullptr, surface, &smoothed) != 0) {
            SDL_BlitScaled(sharp, nullptr, surface, &dest);
        }
    }

    SDL_Window* window_;
    Scaling scaling_;
    SDL_Surface* picture_ = nullptr;
    SDL_Surface* upscaled_ = nullptr;
    std::optional<SmoothScaler> scaler_;
    const SDL_Surface* surface_ = nullptr;  // the surface last drawn into, and its size
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    bool redrawDue_ = false;  // a new surface not yet drawn whole
};

// Without a render node (a virtual display, a remote session) OpenGL would be emulated by the
// processor; SDL_RENDER_DRIVER, when set, decides instead.
bool mayHaveGraphicsCard() {
    if (SDL_getenv("SDL_RENDER_DRIVER")) return true;
#ifdef __linux__
    std::error_code ec;
    return std::filesystem::exists("/dev/dri", ec);
#else
    return true;
#endif
}

// True for an OpenGL renderer that a software rasteriser (llvmpipe and the like) runs.
bool rasterisesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    std::string rendererName(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (rendererName.find(soft) != std::string::npos) return true;
    }
    return false;
}

std::unique_ptr<WindowPicture> pictureFromRenderer(SDL_Window* window, SDL_Renderer* renderer,
                                                   Scaling scaling, std::string& error) {
    auto picture = std::make_unique<TexturePicture>(renderer, scaling);
    if (!picture->open(window, error)) return nullptr;
    return picture;
}

}  // namespace

std::unique_ptr<WindowPicture> makeWindowPicture(SDL_Window* window, Scaling scaling,
                                                 std::string& error) {
    // No vsync: the game keeps its own 60 Hz clock and sleeps between ticks.
    if (mayHaveGraphicsCard()) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && rasterisesInSoftware(renderer)) {
            // OpenGL drawn by the processor costs far more than copying rows ourselves.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer) return pictureFromRenderer(window, renderer, scaling, error);
    }
    auto surface = std::make_unique<SurfacePicture>(window, scaling);
    if (surface->open(error)) return surface;
    // A display with no surface of its own for a window: SDL's software renderer.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    return pictureFromRenderer(window, renderer, scaling, error);
}
