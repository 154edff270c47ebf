/*
 * These members are defined here because destroying parts_ needs Parts as a complete type.
 */
#include "api/workspace.hpp"

namespace anglerot {

Workspace::Workspace() : parts_(std::make_unique<Parts>()) {}
Workspace::~Workspace() = default;
Workspace::Workspace(Workspace&&) noexcept = default;
Workspace& Workspace::operator=(Workspace&&) noexcept = default;

}  // namespace anglerot
