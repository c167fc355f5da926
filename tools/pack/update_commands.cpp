/*
 * Turns the keygen and release command lines into calls of MakeUpdateKeys and WriteRelease. Both
 * commands return 2 and print usage to stderr for malformed arguments. They return 1 with the
 * exception's message when the work throws, and 0 after printing a summary on stdout.
 */
#include "tools/pack/update_commands.h"

#include <cstdio>

#include "tools/pack/update_release.h"

namespace vantrel::pack {

namespace {
constexpr char kKeygenUsage[] = "Usage: vantrel-pack keygen --out FILE\n";
constexpr char kReleaseUsage[] =
    "Usage: vantrel-pack release --key FILE --program APP --base-url URL --out DIR [--notes TEXT]\n";
}  // namespace

int KeygenCommand(const std::vector<std::string>& args) {
  // args[0] is the subcommand's name; only the exact form "keygen --out FILE" is accepted.
  if (args.size() != 3 || args[1] != "--out") {
    std::fputs(kKeygenUsage, stderr);
    return 2;
  }
  try {
    const std::string publicKey = MakeUpdateKeys(args[2]);
    // The printed public key path is the secret path plus ".pub", the same name MakeUpdateKeys
    // writes.
    std::printf("Secret key: %s (keep it private)\nPublic key: %s.pub\n\nIn vtl.ini:\nUpdatePublicKey=%s\n",
                args[2].c_str(), args[2].c_str(), publicKey.c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

int ReleaseCommand(const std::vector<std::string>& args) {
  ReleaseJob job;
  // Options are read as name/value pairs starting at index 1. A trailing name with no value is a
  // usage error, and a repeated option keeps its last value.
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      std::fputs(kReleaseUsage, stderr);
      return 2;
    }
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--key")
      job.keyPath = value;
    else if (name == "--program")
      job.programPath = value;
    else if (name == "--base-url")
      job.baseUrl = value;
    else if (name == "--out")
      job.outDir = value;
    else if (name == "--notes")
      job.notes = value;
    else {
      std::fputs(kReleaseUsage, stderr);
      return 2;
    }
  }
  // --notes is the only optional option; the notes default to empty.
  if (job.keyPath.empty() || job.programPath.empty() || job.baseUrl.empty() || job.outDir.empty()) {
    std::fputs(kReleaseUsage, stderr);
    return 2;
  }
  try {
    const ReleaseResult result = WriteRelease(job);
    std::printf("Wrote %s: version %s, the whole program %llu bytes", result.manifestPath.c_str(),
                result.version.c_str(), static_cast<unsigned long long>(result.programSize));
    // packageSize is 0 when the release has no package-only update, so that clause is left out.
    if (result.packageSize)
      std::printf(", the package alone %llu bytes", static_cast<unsigned long long>(result.packageSize));
    std::printf("\n");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantrel-pack: %s\n", error.what());
    return 1;
  }
}

}  // namespace vantrel::pack
