// Image: a filled rectangle in a colour, optionally showing a picture stretched over it (the
// picture's pixels are multiplied by the colour).
#pragma once

#include <memory>

#include "platform/ui/Graphic.h"

namespace hummbox::ui {

class Image : public Graphic {
 public:
  const std::shared_ptr<const Picture>& picture() const { return picture_; }
  void SetPicture(std::shared_ptr<const Picture> picture) {
    picture_ = std::move(picture);
    SetVerticesDirty();
  }

 private:
  std::shared_ptr<const Picture> picture_;
};

}  // namespace hummbox::ui
