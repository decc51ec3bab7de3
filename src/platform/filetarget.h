// What a whole-file rewrite needs besides the write itself: the file a
// symbolic link leads to, and the temporary files of earlier rewrites that
// were cut short (a kill, a crash, a power cut).
#pragma once

#include <string>

namespace pricedesk {

// The folder a file's path names it in: "." for a bare name, "/" at the root.
std::string folder_of(const std::string& path);

// The file path leads to when its symbolic links are followed; path itself
// when it is no link (or does not exist yet).  False with errno ELOOP when
// the links go round in a circle or too deep.
bool follow_links(const std::string& path, std::string& target);

// The name of a rewrite's temporary file for the file base in dir, as a
// mkstemp template: dir/.base.XXXXXX.
std::string temp_template(const std::string& dir, const std::string& base);

// Marks the open temporary file as in use for as long as fd stays open,
// so that a rewrite running at the same time never takes it for stale.
void claim_temp(int fd);

// Removes the temporary files of base in dir that belong to us, nobody
// holds, and have not changed for a while: what a rewrite that never
// finished left behind.
void remove_stale_temps(const std::string& dir, const std::string& base);

}  // namespace pricedesk
