// Video fixtures: ffprobe and ffmpeg run as child processes.
#include "support/video.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/framework.h"

extern char **environ;

namespace q7f_test {

namespace {

// The fields of one "key=value|key=value" line of ffprobe's compact output.
std::string field(const std::string &line, const std::string &key) {
  // Matches only a whole key followed by "=", so in "codec_name=h264|width=640" the key "width"
  // gives "640"; a missing key gives "".
  std::stringstream fields(line);
  std::string entry;
  while (std::getline(fields, entry, '|')) {
    if (entry.rfind(key + "=", 0) == 0) return entry.substr(key.size() + 1);
  }
  return "";
}

// atoi gives 0 for text that is not a number, such as ffprobe's "N/A" or an empty field.
int number(const std::string &text) { return std::atoi(text.c_str()); }

}  // namespace

VideoInfo probe_video(const std::string &path) {
  VideoInfo info;
  TempDir dir;
  std::string report = dir.file("probe.txt");
  // -count_frames decodes the whole file so nb_read_frames is a real count; compact=p=0 leaves out
  // the section name, so each stream is one line of bare key=value fields written to the report
  // file.
  if (run_program({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                   "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames,channels,sample_rate,duration",
                   "-of", "compact=p=0", path},
                  report) != 0) {
    // A failed probe returns the info as it was made, before any field is filled in.
    return info;
  }
  std::stringstream lines(read_file(report));
  std::string line;
  // One line per stream; a later stream of the same type overwrites the fields of an earlier one.
  while (std::getline(lines, line)) {
    std::string type = field(line, "codec_type");
    if (type == "video") {
      info.video_codec = field(line, "codec_name");
      info.pixel_format = field(line, "pix_fmt");
      info.frame_rate = field(line, "r_frame_rate");
      info.width = number(field(line, "width"));
      info.height = number(field(line, "height"));
      info.frames = number(field(line, "nb_read_frames"));
      info.duration = std::atof(field(line, "duration").c_str());
    } else if (type == "audio") {
      info.audio_codec = field(line, "codec_name");
      info.channels = number(field(line, "channels"));
      info.audio_rate = number(field(line, "sample_rate"));
      info.audio_duration = std::atof(field(line, "duration").c_str());
    }
  }
  // True only when a video stream line named its codec.
  info.read = !info.video_codec.empty();
  return info;
}

bool extract_frame(const std::string &video, int n, const std::string &png) {
  // The select filter keeps frame n, counted from 0, with its comma escaped so the filter graph
  // does not split there; -y overwrites an existing PNG.
  return run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", video, "-vf",
                      "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", png}) == 0;
}

}  // namespace q7f_test
