return { relative = require ".Helper" }
