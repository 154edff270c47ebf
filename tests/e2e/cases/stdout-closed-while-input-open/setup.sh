STDOUT=closed
