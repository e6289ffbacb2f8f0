/*
 * Writes and reads back a compound-document container through libgsf, going from a stdio sink or
 * source to the OLE layer and then to one child per stream. Both directions build the stream names
 * with the same helper, so a container is read with the numbering it was written with.
 */
#include "gsf_peer.h"

#include <gsf/gsf.h>

#include <algorithm>

namespace peer {

namespace {

std::string streamName(size_t i) {
  std::string name = "S";
  name += std::to_string(i);
  return name;
}

}  // namespace

bool gsfWrite(const std::string &path, size_t streams, size_t size, const char *data, size_t chunk) {
  GError *error = nullptr;
  GsfOutput *sink = gsf_output_stdio_new(path.c_str(), &error);
  if (sink == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GsfOutfile *ole = gsf_outfile_msole_new(sink);
  bool ok = true;
  for (size_t i = 0; ok && i < streams; ++i) {
    GsfOutput *child = gsf_outfile_new_child(ole, streamName(i).c_str(), FALSE);
    ok = child != nullptr;
    // The last call is cut to what is left: 4000 bytes in chunks of 512 make seven full calls and
    // one of 416. A chunk of 0 would never advance.
    for (size_t done = 0; ok && done < size; done += chunk)
      ok = gsf_output_write(child, std::min(chunk, size - done), reinterpret_cast<const guint8 *>(data));
    if (child != nullptr) {
      // The close stands left of && so that it runs even after a failed write.
      ok = gsf_output_close(child) && ok;
      g_object_unref(child);
    }
  }
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  g_object_unref(sink);
  return ok;
}

size_t gsfRead(const std::string &path, size_t streams, size_t chunk, char *buffer) {
  GError *error = nullptr;
  GsfInput *source = gsf_input_stdio_new(path.c_str(), &error);
  if (source == nullptr) {
    g_clear_error(&error);
    return 0;
  }
  size_t total = 0;
  GsfInfile *ole = gsf_infile_msole_new(source, &error);
  if (ole != nullptr) {
    for (size_t i = 0; i < streams; ++i) {
      GsfInput *child = gsf_infile_child_by_name(ole, streamName(i).c_str());
      if (child == nullptr) break;
      for (gsf_off_t left = gsf_input_size(child); left > 0;) {
        // gsf_input_read returns null when fewer bytes remain than asked for, so the request is
        // capped at the remainder.
        const size_t n = left < static_cast<gsf_off_t>(chunk) ? static_cast<size_t>(left) : chunk;
        if (gsf_input_read(child, n, reinterpret_cast<guint8 *>(buffer)) == nullptr) break;
        total += n;
        left -= static_cast<gsf_off_t>(n);
      }
      g_object_unref(child);
    }
    g_object_unref(ole);
  }
  g_clear_error(&error);
  g_object_unref(source);
  return total;
}

}  // namespace peer
