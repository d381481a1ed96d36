#pragma once

#include <string>

namespace orbeck {

// The file that writing a whole new file under name would replace: name itself, or the file at
// the end of its symbolic links, those of its directories included (a name that does not
// exist yet is returned as it is, to be created). Refuses with a PlatformFailure that names
// the file and why, where a shell redirection to name would be refused:
// - a link, on any component of the path, is followed only as the kernel's protected-symlink
//   rule allows: in a sticky world-writable directory, only a link that the user or the
//   directory's owner owns, so a link planted there by another user never redirects the write;
// - an existing file the user may not write (read-only, or on a read-only file system), or
//   another user's file in a shared sticky directory (the protected-regular rule);
// - anything that is not a regular file (a directory, a FIFO, a device);
// and, so that the new file never replaces a book nor lands where its name does not show:
// - a link to nowhere;
// - a file an ORBECK holds locked (a book open in this process or another one);
// - any name ending in .ORK, in any letter case (the name of an address book).
std::string ResolveReplaceTarget(const std::string& name);

// The folder that writing files into name (a trailing '/' allowed) would write into: name
// itself or the directory at the end of its links, every link on the path checked by the rule
// above; a name that does not exist yet is returned as it is, to be made (its parent must
// exist). Refuses, naming the folder and why, a link to nowhere, anything but a directory, and
// another user's directory in a shared sticky directory (where a planted folder would receive
// the files).
std::string ResolveFolderTarget(const std::string& name);

}  // namespace orbeck
