/*
 * Checks a project's vtl.ini and, given an app folder, runs the packer's entry collection over
 * that folder without building a package, gathering every message in one CheckReport. Each ini
 * problem goes to errors or warnings by its warning flag. The folder is looked at only when the
 * ini produced no errors.
 */
#include "tools/pack/project_check.h"

#include "shared/base/errors.h"
#include "shared/base/text_file.h"
#include "shared/config/config_keys.h"
#include "tools/pack/file_bytes.h"
#include "tools/pack/pack_job.h"

namespace vantrel::pack {

CheckReport CheckProject(const std::string& iniPath, const std::string& appDir) {
  CheckReport report;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(iniPath);
  } catch (const std::exception& error) {
    report.errors.push_back(error.what());
    return report;
  }
  std::vector<std::string> configWarnings;
  for (const TConfigProblem& problem : CheckConfigLines(SplitLines(DecodeTextWithBom(bytes.data(), bytes.size())))) {
    (problem.warning ? configWarnings : report.errors).push_back(DescribeProblem(iniPath, problem));
  }
  // configWarnings reaches the report only on this path; once the folder is collected,
  // report.warnings is filled from onWarning alone.
  if (appDir.empty() || !report.errors.empty()) {
    report.warnings = std::move(configWarnings);
    return report;
  }
  // The folder as packing reads it, which says the file's warnings too.
  PackJob job;
  job.appDir = appDir;
  job.iniPath = iniPath;
  job.noLoader = true;
  job.onWarning = [&](const std::string& text) { report.warnings.push_back(text); };
  try {
    CollectEntries(job);
  } catch (const std::exception& error) {
    report.errors.push_back(error.what());
  }
  return report;
}

}  // namespace vantrel::pack
