// The document around the elements: its prologue (the page, the title, the background), the
// groups that place picture coordinates on the page, the definitions just before the element
// that first uses them, and the output through a buffer of fixed size.
#include <algorithm>
#include <cstdio>

#include "devices/picture/page.h"
#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {

const std::string &Picture::define(std::string_view prefix, std::string content) {
  // `content` is the definition without its id, starting with its element name.
  if (auto found = definitionIds_.find(content); found != definitionIds_.end()) return found->second;
  if (definitionIds_.size() >= kMaxRememberedDefinitions) {  // bounds what a picture holds
    definitionIds_.clear();
    paintUrls_.clear();
  }
  std::string id(prefix);
  id += std::to_string(++definitionCount_);
  // The id goes after the element name.
  const size_t nameEnd = std::min(content.find(' '), content.size());
  pendingDefinitions_.append(content, 0, nameEnd);
  pendingDefinitions_ += " id=\"";
  pendingDefinitions_ += id;
  pendingDefinitions_ += '"';
  pendingDefinitions_.append(content, nameEnd);
  pendingDefinitions_ += '\n';
  return definitionIds_.emplace(std::move(content), std::move(id)).first->second;
}

std::string Picture::prologue(bool cropped) const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  const picture::PageBox page = picture::pageBox(frame(), drawn_, cropped);
  const double width = page.width, height = page.height;
  if (const double mm = picture::millimetresPerUnit(state_, page); mm > 0) {
    appendAttribute(out, "width", number(width * mm) + "mm");
    appendAttribute(out, "height", number(height * mm) + "mm");
  } else {
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
  }
  appendAttribute(out, "viewBox", number(page.x) + ' ' + number(page.y) + ' ' + number(width) + ' ' + number(height));
  out += ">\n";
  if (!state_.pictureName.empty()) {
    out += "<title>";
    appendCodePage1004(out, state_.pictureName);
    out += "</title>\n";
  }
  if (page_.background) {
    out += "<rect";
    if (page.x != 0) appendAttribute(out, "x", page.x);
    if (page.y != 0) appendAttribute(out, "y", page.y);
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    appendAttribute(out, "fill", state_.background);
    out += "/>\n";
  }
  return out;
}

void Picture::openGroup(std::string &out, const Frame &frame) {
  if (groupOpen_ && sameFrame(groupFrame_, frame)) return;
  if (groupOpen_ && !groupFrame_.isIdentity()) out += "</g>\n";
  if (!frame.isIdentity()) {
    out += "<g";
    appendAttribute(out, "transform", frameTransform(frame));
    out += ">\n";
  }
  groupOpen_ = true;
  groupFrame_ = frame;
}

void Picture::beginElement() {
  if (!begun_) {
    begun_ = true;
    // A cropped page is known at the end: its prologue comes first then.
    if (!page_.crop) body_ += prologue(false);
  }
  openGroup(body_, frame());
  if (!pendingDefinitions_.empty()) {
    body_ += "<defs>\n";
    body_ += pendingDefinitions_;
    body_ += "</defs>\n";
    pendingDefinitions_.clear();
  }
}

void Picture::emit(std::string_view element) {
  beginElement();
  body_ += element;
  if (output_ && body_.size() >= kBufferSize) drain();
}

void Picture::drain() {
  if (!page_.crop) {
    output_(body_);
    body_.clear();
    return;
  }
  // A cropped page's elements wait in a temporary file for the prologue; without one, here.
  if (spill_ == nullptr && !spillUnavailable_) {
    spill_.reset(std::tmpfile());
    spillUnavailable_ = spill_ == nullptr;
  }
  if (spill_ == nullptr) return;
  if (std::fwrite(body_.data(), 1, body_.size(), spill_.get()) != body_.size()) spillFailed_ = true;
  body_.clear();
}

std::string Picture::closing() const {
  std::string out;
  if (groupOpen_ ? !groupFrame_.isIdentity() : !frame().isIdentity()) {
    if (!groupOpen_) {  // nothing drawn: the group empty
      out += "<g";
      appendAttribute(out, "transform", frameTransform(frame()));
      out += ">\n";
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

std::string Picture::document() const {
  std::string out;
  if (page_.crop || !begun_) out += prologue(page_.crop);
  return out + body_ + closing();
}

bool Picture::finish() {
  if (!output_) return true;
  if (!page_.crop) {
    if (!begun_) body_ += prologue(false);
    begun_ = true;
    output_(body_);
    output_(closing());
    body_.clear();
    return true;
  }
  output_(prologue(true));
  bool copied = !spillFailed_;
  if (spill_ != nullptr) {
    std::rewind(spill_.get());
    std::string chunk(kBufferSize, '\0');
    for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), spill_.get())) > 0;)
      output_(std::string_view(chunk.data(), got));
    copied = copied && std::ferror(spill_.get()) == 0;
    spill_.reset();
  }
  output_(body_);
  output_(closing());
  body_.clear();
  return copied;
}

}  // namespace img::svg
