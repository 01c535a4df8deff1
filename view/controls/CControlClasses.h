#pragma once
// The touch controls' entries in the class registry of the layer builders.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lw {

class CView;
void AddControlClasses(std::map<std::string, std::function<std::shared_ptr<CView>()>>& classes);

} // namespace lw
