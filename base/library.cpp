// libkovu-viz300 is assembled from the area folders under base/; this unit
// only anchors the shared library target.
