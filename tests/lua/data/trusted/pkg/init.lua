return "init of pkg"
