return (""):dump(require("libs.Helpers").SortBy)
