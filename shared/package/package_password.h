#pragma once
// The password of every package; the same for all packaged applications.
// The program opens its package with it and the packer writes it; the
// Windows tests read it from here.
namespace vantrel {

inline constexpr char kPackagePassword[] = "tqzm7wavpe1kxcyh5bfl2gujrs8dmw6hqa0z";

}  // namespace vantrel
