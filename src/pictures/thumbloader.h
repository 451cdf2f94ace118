#pragma once
// Thumbnails for the slide grids of the tray editor and the light table, which
// show hundreds of slides at once: decoded on worker threads, kept for a few
// thousand slides, drawn only once they are there. GUI-thread API.

#include <QImage>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "pictures/pictureusers.h"

class QPainter;
class QRect;

namespace kadrin {

class TDia;

class TThumbLoader : public TPictureUser {
 public:
  static TThumbLoader& Instance();

  // Draws the slide's thumbnail stretched into Rect when it is loaded and
  // true. Otherwise false: the load is queued (newest requests first) and the
  // caller draws its placeholder; the listeners hear the slide's ID once it
  // is there. A slide without a picture file also gives false, once, without
  // a later call.
  bool DrawThumb(const TDia* Dia, QPainter& Canvas, const QRect& Rect);
  // Queued loads that nobody drew since are dropped (the grid scrolled on).
  void CancelPending();

  int Subscribe(std::function<void(uint32_t ID)> Loaded);
  void Unsubscribe(int Id);

  void Forget(uint32_t ID) override;
  void ForgetAll() override;

  ~TThumbLoader() override;

 private:
  TThumbLoader();
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace kadrin
