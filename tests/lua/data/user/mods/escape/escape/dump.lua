return string.dump(require("libs.Helpers").SortBy)
