add_dependencies(${target} example_Demo example_DemoClasses)
