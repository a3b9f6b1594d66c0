#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// The nodes of a cluster, as described in configuration. The description is
// a JSON array of node addresses, each a non-empty string:
//   ["10.0.0.1:8080", "10.0.0.2:8080"]
// The nodes form an ordered set: order and repetitions in the description do
// not matter. An empty description describes a cluster without nodes.
class VURI_EXPORT ClusterEndpoint {
 public:
  using Nodes = std::set<std::wstring>;

  // An endpoint without nodes.
  ClusterEndpoint() = default;

  // Builds an endpoint from its description. Throws vuri::Exception
  // "Cluster endpoint description has invalid format:\n" followed by the
  // problems found (one a line) when the description does not parse.
  explicit ClusterEndpoint(StringView description);

  // Returns true when |description| parses, and then replaces |result|'s nodes
  // when |result| is given. Otherwise returns false, leaves |result| as it was
  // and appends the problems to |errors| when it is given.
  static bool Parse(StringView description, std::vector<std::wstring>* errors,
                    ClusterEndpoint* result);

  const Nodes& GetNodes() const noexcept { return nodes_; }

  friend bool operator==(const ClusterEndpoint& a, const ClusterEndpoint& b) {
    return a.nodes_ == b.nodes_;
  }
  friend bool operator!=(const ClusterEndpoint& a, const ClusterEndpoint& b) { return !(a == b); }

 private:
  Nodes nodes_;
};

// The name of the configuration parameter that holds the cluster endpoint
// |name|: the name itself when it begins with "clusters.", otherwise
// "clusters." followed by the name.
VURI_EXPORT std::wstring BuildClusterEndpointParameterName(StringView name);

}  // namespace vuri
