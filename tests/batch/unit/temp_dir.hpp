/*
 * Creates a uniquely named directory under /tmp and deletes its whole tree when the object goes
 * out of scope.
 */
#pragma once
// A private directory for one test, removed with all it holds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batch/pool/scratch.hpp"

namespace anglerot::batch {

class TempDir {
  public:
    TempDir() {
        std::string pattern = "/tmp/batch-unit.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        const int root = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The 5 is the length of "/tmp/": remove_tree gets the name relative to root, so both must
        // change together.
        remove_tree(root, path_.c_str() + 5);
        close(root);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace anglerot::batch
