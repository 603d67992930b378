return require "cycle.First"
